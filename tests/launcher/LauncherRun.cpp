/*
 * Runs the launcher as a child process and lets a test watch and operate it from outside. The
 * child's stderr goes to a file in its folder, and the waiting methods poll that file and the
 * process state without sleeping until a deadline passes. An exit status can be collected from the
 * system once, so Running stores it and clears the process id, and the other methods go through
 * Running. Pointer and keyboard input is sent by xdotool commands, while window pixels are read
 * directly through Xlib.
 */
#include "tests/launcher/LauncherRun.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;
// Each wait counts this from its own start. Window() can use it twice, once for the trace line and
// once for the window itself.
constexpr auto kDeadline = std::chrono::seconds(60);

// Returns what the command printed and drops its exit status, so a command that could not start
// and one that printed nothing both give an empty string.
std::string Run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char chunk[256];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        out.append(chunk, n);
    pclose(pipe);
    return out;
}

} // namespace

// The search resumes one character after each match, so overlapping matches count: "aa" is found
// twice in "aaa".
int CountOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The folder must be an absolute path: the child opens errPath after changing into the folder,
// while the parent reads it from its own current folder.
LauncherRun::LauncherRun(const Options& options) : folder(options.folder) {
    errPath = folder + "/launcher-err.txt";
    const std::string program =
        options.program.empty() ? dusk::test::BinDir() + "/launcher" : options.program;
    std::vector<std::string> env = {"DUSK_NO_MESSAGEBOX=1", "DUSK_LAUNCHER_TRACE=1",
                                    "ALSOFT_DRIVERS=null", "DUSK_REGISTRY=" + options.registry,
                                    "LSAN_OPTIONS=suppressions=" + dusk::test::SourceDir() +
                                        "/tests/lsan.supp:print_suppressions=0"};
    // Added last, so a test's own setting replaces a default of the same name when the child
    // applies the list in order.
    env.insert(env.end(), options.env.begin(), options.env.end());
    pid = fork();
    // Everything in this branch runs in the child. It leaves through execl or _exit, so it never
    // returns into the test program or runs its exit handlers. Code 126 means the folder could not
    // be entered, 127 that the program could not be started.
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = open("/dev/null", O_WRONLY);
        if (err >= 0)
            dup2(err, 2);
        if (null >= 0)
            dup2(null, 1);
        for (const std::string& e : env) {
            // Splits at the first equals sign, because a value may contain more of them:
            // LSAN_OPTIONS=suppressions=... keeps "suppressions=..." as its value.
            const size_t eq = e.find('=');
            setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
}

LauncherRun::~LauncherRun() {
    // Running has to be asked first: for a child that has ended it sets pid to 0, and kill with 0
    // would signal the test's own process group.
    if (Running()) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

bool LauncherRun::Running() {
    if (pid <= 0)
        return false;
    int status = 0;
    const pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == 0)
        return true;
    // An end by signal, or a failed waitpid, is stored as 128, so a crash cannot pass for exit
    // code 0.
    exitCode = got == pid && WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    pid = 0;
    return false;
}

int LauncherRun::WaitForExit() {
    const auto end = Clock::now() + kDeadline;
    while (Clock::now() < end)
        if (!Running())
            return exitCode;
    return -1;
}

std::string LauncherRun::Err() const {
    return dusk::test::ReadFile(errPath);
}

bool LauncherRun::WaitForErr(const std::string& text, int count) {
    const auto end = Clock::now() + kDeadline;
    while (Clock::now() < end) {
        if (CountOf(Err(), text) >= count)
            return true;
        // The program may have written the text between the read above and its end, so the file is
        // read once more before giving up.
        if (!Running())
            return CountOf(Err(), text) >= count;
    }
    return false;
}

unsigned long LauncherRun::Window() {
    // The id is kept after the first success. A failed search leaves 0, so the next call tries
    // again.
    if (!window && WaitForErr("launcher: first frame"))
        window = WaitForWindowNamed("DuskHall");
    return window;
}

unsigned long FindWindowNamed(const std::string& title) {
    // The title is used as a pattern inside single quotes and is anchored at both ends, so
    // "DuskHall" does not match a longer title. Only the first id printed is converted, as strtoul
    // stops at the line break.
    const std::string out =
        Run("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null");
    return out.empty() ? 0 : std::strtoul(out.c_str(), nullptr, 10);
}

unsigned long WaitForWindowNamed(const std::string& title) {
    const auto end = Clock::now() + kDeadline;
    while (Clock::now() < end)
        if (const unsigned long window = FindWindowNamed(title))
            return window;
    return 0;
}

void PointerTo(unsigned long window, int x, int y) {
    Run("xdotool mousemove --window " + std::to_string(window) + " " + std::to_string(x) + " " +
        std::to_string(y));
}

void PointerToScreen(int x, int y) {
    Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y));
}

void ClickAt(unsigned long window, int x, int y) {
    // Run returns once xdotool has ended, so the move is issued before the click.
    PointerTo(window, x, y);
    Run("xdotool click 1");
}

void PressKey(const char* key) {
    Run(std::string("xdotool key ") + key);
}

bool GrabWindow(unsigned long window, WindowPicture& picture) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XWindowAttributes attributes;
    bool ok = false;
    if (XGetWindowAttributes(display, window, &attributes)) {
        XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height,
                                  AllPlanes, ZPixmap);
        if (image) {
            picture.width = attributes.width;
            picture.height = attributes.height;
            picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
            // XGetPixel hides the image's byte order and row layout, and the mask drops bits above
            // the 24 colour bits.
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x)
                    picture.pixels[static_cast<size_t>(y) * picture.width + x] =
                        static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
            XDestroyImage(image);
            ok = true;
        }
    }
    XCloseDisplay(display);
    return ok;
}

bool SavePicture(const WindowPicture& picture, const std::string& path) {
    // BMP rows are padded to a multiple of four bytes: 3 pixels take 9 bytes and are stored as 12,
    // while 520 pixels take 1560 and need no padding.
    const uint32_t stride = (static_cast<uint32_t>(picture.width) * 3 + 3) & ~3u;
    const uint32_t size = 54 + stride * static_cast<uint32_t>(picture.height);
    std::string b(54, '\0');
    // Writes the low byte first, as BMP requires, whatever the byte order of the machine.
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b[at + i] = static_cast<char>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, size, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(picture.width), 4);
    put(22, static_cast<uint32_t>(picture.height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    // A positive height in the header means the bottom row comes first, so the rows are written in
    // reverse, each pixel as blue, green, red.
    for (int y = picture.height - 1; y >= 0; --y) {
        std::string row(stride, '\0');
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t p = picture.pixels[static_cast<size_t>(y) * picture.width + x];
            row[x * 3] = static_cast<char>(p);
            row[x * 3 + 1] = static_cast<char>(p >> 8);
            row[x * 3 + 2] = static_cast<char>(p >> 16);
        }
        b += row;
    }
    return dusk::test::WriteFile(path, b);
}
