#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <link.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/TestSupport.h"

namespace dusk::test {
namespace {

pid_t g_xvfb = 0;

// A server told to stop while it is still starting up can miss the request and run on, so a
// process whose tests were quick would wait for it forever: it gets a moment, then is killed.
void StopXvfb() {
    if (g_xvfb <= 0)
        return;
    kill(g_xvfb, SIGTERM);
    if (!WaitUntil([] { return waitpid(g_xvfb, nullptr, WNOHANG) == g_xvfb; }, 3.0)) {
        kill(g_xvfb, SIGKILL);
        waitpid(g_xvfb, nullptr, 0);
    }
    g_xvfb = 0;
}

} // namespace

bool EnsureDisplay() {
    const char* existing = std::getenv("DISPLAY");
    if (existing && *existing)
        return true;
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        close(fds[0]);
        int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        char fdText[16];
        std::snprintf(fdText, sizeof fdText, "%d", fds[1]);
        // -displayfd lets the server pick a free number and tell us which. -noreset: a server
        // resets when its last client goes, and refuses the connection of a test that starts
        // its window just then ("x11 not available").
        execlp("Xvfb", "Xvfb", "-displayfd", fdText, "-screen", "0", "1280x1024x24", "-nolisten",
               "tcp", "-noreset", "+extension", "GLX", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char number[32] = {};
    size_t got = 0;
    while (got + 1 < sizeof number) {
        ssize_t n = read(fds[0], number + got, 1);
        if (n <= 0 || number[got] == '\n')
            break;
        ++got;
    }
    close(fds[0]);
    number[got] = 0;
    if (got == 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return false;
    }
    g_xvfb = pid;
    std::atexit(StopXvfb);
    std::string display = std::string(":") + number;
    setenv("DISPLAY", display.c_str(), 1);
    return true;
}

bool PinSoftwareGlDriver() {
    void* gl = dlopen("libGLX_mesa.so.0", RTLD_NOW | RTLD_NODELETE);
    if (!gl)
        return false;
    link_map* loaded = nullptr;
    if (dlinfo(gl, RTLD_DI_LINKMAP, &loaded) != 0 || !loaded || !loaded->l_name)
        return false;
    std::string folder = std::filesystem::path(loaded->l_name).parent_path() / "dri";
    if (const char* paths = std::getenv("LIBGL_DRIVERS_PATH"); paths && *paths) {
        folder = paths;
        folder = folder.substr(0, folder.find(':'));
    }
    return dlopen((folder + "/swrast_dri.so").c_str(), RTLD_NOW | RTLD_NODELETE) != nullptr;
}

} // namespace dusk::test
