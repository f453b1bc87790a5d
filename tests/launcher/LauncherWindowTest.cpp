// The launcher program under a private X display, driven by the pointer and the keyboard.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "Launcher/Launcher.h"
#include "Launcher/LauncherDevices.h"
#include "tests/launcher/LauncherRun.h"
#include "tests/launcher/LauncherTestHost.h"
#include "tests/support/TestSupport.h"

using namespace dusk::test;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Centres of the buttons in the launcher picture.
constexpr int kColumnX = 40;
// Rows start at y = 30, 25 apart, and the buttons are about 10 high, so 5 more reaches the middle:
// slot 7 gives 210.
int ColumnY(int slot) {
    return 30 + 25 * slot + 5;
}
constexpr int kStartX = 60, kStartY = 258;

// The dialog's "Set" and "Cancel" buttons, and its first mode line.
constexpr int kSetX = 170, kSetY = 236;
constexpr int kCancelX = 250, kCancelY = 236;

// The launcher picture with every button at a light level, as 0xRRGGBB.
WindowPicture Expected(const std::map<int, int32_t>& levels) {
    // Composes the picture in this process with the launcher's own drawing code and a host that
    // has no window. Comparing it with a grabbed window therefore checks what reaches the display,
    // not the drawing rules themselves.
    LauncherTestHost host;
    Launcher launcher(host, BinDir());
    launcher.Start(nullptr);
    LauncherImage image = launcher.PlainPicture();
    for (int slot = 0; slot < Launcher::kButtonCount; ++slot) {
        // Slots missing from the map are drawn at level 0, so an empty map gives the launcher at
        // rest.
        const auto found = levels.find(slot);
        LauncherDrawButton(image, launcher.LitPicture(), launcher.NormalPicture(),
                           launcher.Button(slot)->GetRect(),
                           found == levels.end() ? 0 : found->second);
    }
    WindowPicture p;
    p.width = image.width;
    p.height = image.height;
    // Picture bytes are in blue, green, red order. Stepping by three over the whole buffer relies
    // on rows without padding.
    for (size_t i = 0; i < image.bytes.size(); i += 3)
        p.pixels.push_back(image.bytes[i + 2] << 16 | image.bytes[i + 1] << 8 | image.bytes[i]);
    return p;
}

// Pixels of a rectangle that differ between two pictures.
int Differing(const WindowPicture& a, const WindowPicture& b, int x0, int y0, int x1, int y1) {
    // The far edges x1 and y1 are not included, and the rectangle must lie inside both pictures,
    // since nothing is checked here. Each picture is indexed by its own width, so the two may
    // differ in size.
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            count += a.pixels[static_cast<size_t>(y) * a.width + x] !=
                     b.pixels[static_cast<size_t>(y) * b.width + x];
    return count;
}

// Saves a picture when DUSK_TEST_PICTURES names a folder, to look at it.
void Keep(const WindowPicture& p, const char* name) {
    const char* folder = std::getenv("DUSK_TEST_PICTURES");
    if (folder && *folder)
        SavePicture(p, std::string(folder) + "/" + name);
}

std::string Devlist(const std::string& folder) {
    std::string out;
    // Runs inside the given folder, so it lists the plug-ins that a launcher started there would
    // find. Its stderr is dropped to keep the listing plain.
    const std::string command = "cd '" + folder + "' && '" + BinDir() + "/devlist' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    char chunk[512];
    size_t n;
    while (pipe && (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        out.append(chunk, n);
    if (pipe)
        pclose(pipe);
    return out;
}

// The video devices of a devlist listing with their modes, in order.
std::vector<std::pair<std::string, std::vector<std::string>>> VideoOf(const std::string& list) {
    std::vector<std::pair<std::string, std::vector<std::string>>> video;
    std::istringstream in(list);
    std::string line;
    bool inVideo = false;
    while (std::getline(in, line)) {
        // rfind with position 0 tests whether the line starts with the text. The name runs from
        // the first quote to the closing quote at the line's end: in video 0 "AB" the quote is at
        // 8 and the length 12, which leaves 12 - 8 - 2 = 2 characters.
        if (line.rfind("video ", 0) == 0) {
            const size_t q = line.find('"');
            video.push_back({line.substr(q + 1, line.size() - q - 2), {}});
            // Mode lines belong to the video device above them. Any other line ends that block, so
            // modes listed under something else are not added to the last video device.
            inVideo = true;
        } else if (inVideo && line.rfind("    mode \"", 0) == 0) {
            video.back().second.push_back(line.substr(10, line.size() - 11));
        } else {
            inVideo = false;
        }
    }
    return video;
}

// The dialog's lines since its n-th listing: devices, then modes of the chosen device.
void DialogLists(const std::string& err, int listing, std::vector<std::string>& devices,
                 std::vector<std::string>& modes, std::string& chosen) {
    // Listings are counted from 1. Text from an earlier run of the same call must not remain, so
    // both lists start empty; chosen is not cleared and holds the last device marked so far.
    devices.clear();
    modes.clear();
    std::istringstream in(err);
    std::string line;
    int seen = 0;
    while (std::getline(in, line)) {
        // This line closes a listing. At the wanted one the collected lines are the answer, and at
        // an earlier one they are thrown away so that the next listing starts afresh.
        if (line == "dialog ready") {
            if (++seen == listing)
                return;
            devices.clear();
            modes.clear();
            continue;
        }
        const std::string dev = "dialog device ";
        if (line.rfind(dev, 0) == 0) {
            // Takes the text between the first and the last quote, as more words such as "chosen"
            // can follow the name.
            const size_t q = line.find('"'), e = line.rfind('"');
            devices.push_back(line.substr(q + 1, e - q - 1));
            if (line.find(" chosen") != std::string::npos)
                chosen = devices.back();
        } else if (line.rfind("dialog mode \"", 0) == 0) {
            const size_t e = line.rfind('"');
            modes.push_back(line.substr(13, e - 13));
        }
    }
}

// Gives each test a folder of its own, used both as the launcher's current folder and for its
// settings file. Launchers started with plain Options() in the same test share both, which lets a
// later run see what an earlier one stored.
class LauncherWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The pointer starts away from the launcher, which is centred on the screen.
        PointerToScreen(0, 0);
    }
    LauncherRun::Options Options() {
        LauncherRun::Options o;
        o.folder = dir.Path();
        o.registry = dir.File("registry.ini");
        return o;
    }
    // The program folder of a launcher copy, with a stand-in game that records its start.
    std::string InstallCopy() {
        const std::string folder = dir.File("game");
        fs::create_directory(folder);
        fs::copy_file(BinDir() + "/launcher", folder + "/launcher");
        // The script notes its process id and then uses exec, so sleep takes over the same id and
        // game.pid names the process that stays alive. The pid is written before started.txt, so
        // once started.txt has text the pid can be read.
        WriteFile(folder + "/duskhall", "#!/bin/sh\necho $$ > game.pid\npwd > started.txt\n"
                                        "exec sleep 30\n");
        // The launcher runs this file as a program, so it needs the execute permission.
        chmod((folder + "/duskhall").c_str(), 0755);
        return folder;
    }
    // As a member it outlives the LauncherRun objects in a test body, so their programs are ended
    // before the folder object is destroyed.
    TempDir dir;
};

} // namespace

TEST_F(LauncherWindowTest, PictureIsTheCompositionAndButtonsLightAndFade) {
    LauncherRun run(Options());
    const unsigned long window = run.Window();
    ASSERT_NE(window, 0u) << run.Err();
    const WindowPicture normal = Expected({});
    WindowPicture shown;
    // Poll until the frame is on the display.
    const auto end = Clock::now() + std::chrono::seconds(30);
    // A grab may fail or catch a window that is not fully drawn, so the loop wants an exact match
    // and stops after 30 seconds. The assertions below then report what is wrong.
    while (Clock::now() < end && !(GrabWindow(window, shown) && shown.pixels == normal.pixels)) {
    }
    Keep(shown, "launcher-normal.bmp");
    // The size is asserted before Differing is called, because the 520 by 320 rectangle would
    // otherwise index outside the grabbed picture.
    ASSERT_EQ(shown.width, 520);
    ASSERT_EQ(shown.height, 320);
    ASSERT_EQ(Differing(shown, normal, 0, 0, 520, 320), 0);

    // Entering the first button lights it fully at the first tick.
    const WindowPicture lit = Expected({{0, 32}});
    PointerTo(window, kColumnX, ColumnY(0));
    // The trace line shows that the launcher has changed the level; the loop after it then waits
    // for the display to catch up. That loop shares the deadline set at the top of the test.
    ASSERT_TRUE(run.WaitForErr("light 0 32\n")) << run.Err();
    while (Clock::now() < end && !(GrabWindow(window, shown) && shown.pixels == lit.pixels)) {
    }
    Keep(shown, "launcher-lit.bmp");
    EXPECT_EQ(Differing(shown, lit, 0, 0, 520, 320), 0);
    // Makes sure the lit and resting pictures really differ over the first button. If they were
    // alike, the comparisons around this line would prove nothing.
    EXPECT_GT(Differing(lit, normal, 11, 30, 140, 41), 100);

    // Leaving it fades it back in steps of 3 over eleven ticks.
    PointerToScreen(0, 0);
    // Becomes true when a grab shows neither the fully lit nor the resting picture, which proves
    // that the fade is drawn in steps and is not a single jump.
    bool between = false;
    while (Clock::now() < end && GrabWindow(window, shown) && shown.pixels != normal.pixels)
        between = between || (shown.pixels != lit.pixels);
    EXPECT_TRUE(between);
    EXPECT_EQ(Differing(shown, normal, 0, 0, 520, 320), 0);
    ASSERT_TRUE(run.WaitForErr("light 0 0\n"));
    const std::string err = run.Err();
    // Cuts the trace from the first full light to the end of the first "light 0 0" line, which is
    // 10 characters long with its line break. What comes before or after does not affect the
    // comparison.
    const std::string fade = err.substr(err.find("light 0 32\n"));
    EXPECT_EQ(fade.substr(0, fade.find("light 0 0\n") + 10),
              "light 0 32\nlight 0 29\nlight 0 26\nlight 0 23\nlight 0 20\nlight 0 17\n"
              "light 0 14\nlight 0 11\nlight 0 8\nlight 0 5\nlight 0 2\nlight 0 0\n");
    // Exit ends the program.
    ClickAt(window, kColumnX, ColumnY(7));
    EXPECT_EQ(run.WaitForExit(), 0) << run.Err();
}

TEST_F(LauncherWindowTest, DialogListsTheDevicesAndSetStartsTheGameOnTheChoice) {
    // The plug-in library, duskhall.nop and the data folder are linked in because devlist, the
    // launcher and later the game all run with this folder as their current one.
    fs::create_symlink(BinDir() + "/libgrelmark.so", dir.File("libgrelmark.so"));
    fs::create_symlink(BinDir() + "/duskhall.nop", dir.File("duskhall.nop"));
    fs::create_symlink(BinDir() + "/data", dir.File("data"));
    // devlist serves as the independent reference: the dialog must show the same devices and modes
    // in the same order.
    const auto expected = VideoOf(Devlist(dir.Path()));
    // With an empty list the loop below would check nothing, and expected.size() - 1 would wrap
    // round to a huge number.
    ASSERT_FALSE(expected.empty());
    LauncherRun run(Options());
    const unsigned long window = run.Window();
    ASSERT_NE(window, 0u) << run.Err();
    ClickAt(window, kColumnX, ColumnY(0));
    ASSERT_TRUE(run.WaitForErr("dialog ready\n")) << run.Err();
    const unsigned long dialog = WaitForWindowNamed("Device Setting");
    ASSERT_NE(dialog, 0u);
    WindowPicture shown;
    const auto drawn = Clock::now() + std::chrono::seconds(30);
    // The dialog can be on the display before it is drawn, so this waits until at least one pixel
    // differs from an all-black picture of the same size.
    while (Clock::now() < drawn && GrabWindow(dialog, shown) &&
           Differing(shown,
                     WindowPicture{shown.width, shown.height,
                                   std::vector<uint32_t>(shown.pixels.size(), 0)},
                     0, 0, shown.width, shown.height) == 0) {
    }
    Keep(shown, "launcher-dialog.bmp");

    // Every device, in the order devlist gives, and the modes of each as they are shown.
    size_t software = expected.size();
    // software starts at the list's size, meaning not found. If no device has that name, the
    // assertion after the loop fails.
    for (size_t i = 0; i < expected.size(); ++i) {
        if (i > 0) {
            // Down moves the choice to the next device, and the dialog then prints a new listing.
            // That is why listing i + 1 belongs to device i, and why the wait below asks for i + 1
            // ready lines.
            PointerTo(dialog, 60, 70);
            PressKey("Down");
            ASSERT_TRUE(run.WaitForErr("dialog ready\n", static_cast<int>(i) + 1)) << run.Err();
        }
        std::vector<std::string> devices, modes;
        std::string chosen;
        DialogLists(run.Err(), static_cast<int>(i) + 1, devices, modes, chosen);
        // Must hold before the loop below indexes both lists with the same counter.
        ASSERT_EQ(devices.size(), expected.size());
        for (size_t d = 0; d < expected.size(); ++d)
            EXPECT_EQ(devices[d], expected[d].first);
        EXPECT_EQ(chosen, expected[i].first);
        std::vector<std::string> shownModes;
        // The dialog prints modes in their shown form, such as 640x480x16 for w640 h480 b16, so
        // the names from devlist go through the same conversion.
        for (const std::string& m : expected[i].second)
            shownModes.push_back(LauncherShownMode(m));
        EXPECT_EQ(modes, shownModes) << expected[i].first;
        if (expected[i].first == "SoftwareRenderer")
            software = i;
    }
    // The loop leaves the last device chosen, and "Set" acts on that choice. The rest of the test
    // therefore needs the software device to be the last one.
    ASSERT_EQ(software, expected.size() - 1) << "the software device comes last";
    // Its first mode is selected: "Set" stores it.
    ClickAt(dialog, kSetX, kSetY);
    const std::string registry = dir.File("registry.ini");
    const auto end = Clock::now() + std::chrono::seconds(30);
    // The launcher writes the file in its own process some time after the click, so the test polls
    // for the value.
    while (Clock::now() < end && ReadFile(registry).find("DefaultDevice") == std::string::npos) {
    }
    // The file holds the mode as devlist names it, not the form shown in the dialog. The line
    // breaks at both ends make sure the whole line matches.
    EXPECT_NE(ReadFile(registry).find("\nDefaultDevice=SoftwareRenderer|" +
                                      expected[software].second[0] + "\n"),
              std::string::npos)
        << ReadFile(registry);
    EXPECT_TRUE(run.Running());

    // The game reads the choice back and runs on that device. The demo opens on its title, which
    // shows nothing at first: the level named on the command line is what the picture shows.
    const std::string game =
        "cd '" + dir.Path() + "' && DUSK_REGISTRY='" + registry +
        "' ALSOFT_DRIVERS=null LSAN_OPTIONS=suppressions='" + SourceDir() + "/tests/lsan.supp' '" +
        BinDir() +
        "/duskhall' --map data/map/school.bsp --frames 12 --shot 10 2> game-err.txt > "
        "/dev/null";
    // system waits for the game to end, so its stderr file and the captured picture are complete
    // when they are read below. A non-zero status shows that stderr in the failure.
    ASSERT_EQ(std::system(game.c_str()), 0) << ReadFile(dir.File("game-err.txt"));
    const std::string gameErr = ReadFile(dir.File("game-err.txt"));
    EXPECT_EQ(gameErr.find("no video device"), std::string::npos) << gameErr;
    EXPECT_EQ(gameErr.find("could not start"), std::string::npos) << gameErr;
    // The windowed software device draws a quarter-size picture in the top-left corner.
    const std::string shot = ReadFile(dir.File("capture/dusk000.bmp"));
    LauncherImage picture;
    // The launcher's own decoder reads the captured picture too, giving three bytes a pixel for
    // the loop below.
    ASSERT_TRUE(LauncherDecodeBmp({reinterpret_cast<const uint8_t*>(shot.data()), shot.size()},
                                  picture, nullptr));
    ASSERT_EQ(picture.width, 640);
    // Counts pixels that are not black. More than half of the 320 by 240 corner, over 38400
    // pixels, must be lit, and none outside it.
    int inside = 0, outside = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* p = picture.Row(y) + x * 3;
            const bool lit = p[0] || p[1] || p[2];
            (x < 320 && y < 240 ? inside : outside) += lit;
        }
    EXPECT_GT(inside, 320 * 240 / 2);
    EXPECT_EQ(outside, 0);
    if (const char* keep = std::getenv("DUSK_TEST_PICTURES"))
        fs::copy_file(dir.File("capture/dusk000.bmp"), std::string(keep) + "/launcher-game.bmp",
                      fs::copy_options::overwrite_existing);

    // The launcher kept running after "Set" and during the game, so it is ended here through its
    // Exit button.
    ClickAt(window, kColumnX, ColumnY(7));
    EXPECT_EQ(run.WaitForExit(), 0) << run.Err();
}

TEST_F(LauncherWindowTest, StartTheGameRunsItFromTheLaunchersFolderAndEnds) {
    const std::string folder = InstallCopy();
    LauncherRun::Options o = Options();
    // The copy lies in the "game" folder while the launcher's current folder is its parent. Where
    // started.txt appears therefore shows which of the two the game was started in.
    o.program = folder + "/launcher";
    LauncherRun run(o);
    const unsigned long window = run.Window();
    ASSERT_NE(window, 0u) << run.Err();
    ClickAt(window, kStartX, kStartY);
    // Nothing clicks Exit here: starting the game has to end the launcher by itself with code 0.
    EXPECT_EQ(run.WaitForExit(), 0) << run.Err();
    const auto end = Clock::now() + std::chrono::seconds(30);
    // The launcher can be gone before the script has run its first lines, so the file is polled
    // and not read once.
    while (Clock::now() < end && ReadFile(folder + "/started.txt").empty()) {
    }
    EXPECT_EQ(ReadFile(folder + "/started.txt"), fs::canonical(folder).string() + "\n");
    // The launcher's window is gone while the game still runs: it holds nothing of ours.
    while (Clock::now() < end && FindWindowNamed("DuskHall") != 0) {
    }
    EXPECT_EQ(FindWindowNamed("DuskHall"), 0u);
    const pid_t game = std::atoi(ReadFile(folder + "/game.pid").c_str());
    // atoi gives 0 for an empty file, and kill with 0 would signal the test's own process group,
    // so this must stop the test.
    ASSERT_GT(game, 0);
    // Signal 0 sends nothing and only asks whether the process exists.
    EXPECT_EQ(kill(game, 0), 0) << "the game should still run";
    // The game was started by the launcher and is not a child of this test, so it is signalled but
    // not waited for.
    kill(game, SIGTERM);
}

TEST_F(LauncherWindowTest, WebPageGoesToTheOpenerAsOneArgument) {
    // A stand-in opener on PATH records its arguments, one per line.
    fs::create_directory(dir.File("path"));
    const std::string record = dir.File("opened.txt");
    // The script first writes the number of arguments, replacing the old file, and then adds each
    // argument on its own line. An address split at its space would show up as a count above 1.
    WriteFile(dir.File("path/xdg-open"), "#!/bin/sh\necho $# > '" + record +
                                             "'\nfor a; do echo \"$a\"; done >> '" + record +
                                             "'\n");
    chmod(dir.File("path/xdg-open").c_str(), 0755);
    // The space, semicolon, quotes and $(f) would all be changed or acted on if a shell read this
    // address, so it arrives whole only when passed directly as an argument.
    const std::string address = "https://duskhall.example.org/a b;c'd\"e$(f)";
    WriteFile(dir.File("registry.ini"), "[HKEY_LOCAL_MACHINE\\Software\\Brellum\\DuskHall]\n"
                                        "HomePage=" +
                                            address + "\n");
    LauncherRun::Options o = Options();
    // The folder with the recording script comes before the system folders, so its xdg-open is
    // found first.
    o.env.push_back("PATH=" + dir.File("path") + ":/usr/bin:/bin");
    LauncherRun run(o);
    const unsigned long window = run.Window();
    ASSERT_NE(window, 0u) << run.Err();
    ClickAt(window, kColumnX, ColumnY(3));
    const auto end = Clock::now() + std::chrono::seconds(30);
    // Two line breaks mean that both the count and the address have been written.
    while (Clock::now() < end && CountOf(ReadFile(record), "\n") < 2) {
    }
    EXPECT_EQ(ReadFile(record), "1\n" + address + "\n");
    // The download page, from the launcher's own address.
    ClickAt(window, kColumnX, ColumnY(4));
    // The second click replaces the record, which already had two lines, so this waits for a word
    // of the new address instead of counting lines.
    while (Clock::now() < end && ReadFile(record).find("download") == std::string::npos) {
    }
    EXPECT_EQ(ReadFile(record), "1\nhttps://duskhall.example.org/download/\n");
    EXPECT_TRUE(run.Running());
    ClickAt(window, 495, 25); // the close button
    EXPECT_EQ(run.WaitForExit(), 0) << run.Err();
}

TEST_F(LauncherWindowTest, BadInputIsToldAndTheLauncherKeepsRunning) {
    // One row for each kind of bad input. prepare runs before the launcher starts and may put
    // files into the case's folder or change its options, and the loop below then does the
    // clicking the row describes.
    struct Case {
        const char* name;
        std::function<void(TempDir&, LauncherRun::Options&)> prepare;
        int slot;                      // the button clicked
        bool pressSet;                 // then "Set" in the dialog
        std::vector<std::string> said; // texts on stderr
    };
    const std::string libs = FAKE_LIB_DIR;
    const Case cases[] = {
        {"no plug-ins",
         [](TempDir&, LauncherRun::Options&) {},
         0,
         true,
         {"No device plug-ins", "nothing was stored"}},
        {"plug-in that does not load",
         [libs](TempDir& d, LauncherRun::Options&) {
             // Plain text under a plug-in's file name, so loading it has to fail. A working
             // plug-in lies beside it, and the message must still name broken.so.
             WriteFile(d.File("broken.so"), "not a library");
             fs::copy_file(libs + "/libfake_plugin_a.so", d.File("libfake_plugin_a.so"));
         },
         0,
         false,
         {"could not be loaded:\nbroken.so: "}},
        {"device without modes",
         [libs](TempDir& d, LauncherRun::Options&) {
             fs::copy_file(libs + "/libfake_plugin_b.so", d.File("libfake_plugin_b.so"));
         },
         0,
         false,
         {}},
        {"damaged settings file",
         [libs](TempDir& d, LauncherRun::Options& o) {
             fs::copy_file(libs + "/libfake_plugin_a.so", d.File("libfake_plugin_a.so"));
             // A folder stands where the settings file should be, so it can neither be read nor
             // written as a file.
             fs::create_directory(d.File("folder.ini"));
             o.registry = d.File("folder.ini");
         },
         0,
         true,
         {"could not be stored in"}},
        {"unwritable settings folder",
         [libs](TempDir& d, LauncherRun::Options& o) {
             fs::copy_file(libs + "/libfake_plugin_a.so", d.File("libfake_plugin_a.so"));
             // A plain file takes the place of the settings folder, so registry.ini cannot be
             // created below it.
             WriteFile(d.File("file"), "x");
             o.registry = d.File("file/registry.ini");
         },
         0,
         true,
         {"could not be stored in"}},
        {"missing readme",
         [](TempDir& d, LauncherRun::Options&) { WriteFile(d.File("Readme.txt"), "read me\n"); },
         2,
         false,
         {"Readme.txt is missing"}},
        {"no desktop opener",
         [](TempDir& d, LauncherRun::Options& o) {
             // With an empty folder as the whole PATH no opener can be found. The launcher itself
             // still starts, because it is run by its full path.
             fs::create_directory(d.File("empty"));
             o.env.push_back("PATH=" + d.File("empty"));
         },
         3,
         false,
         {"Error: Can't Found File.\nxdg-open"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own folder and a new launcher, so files and settings from one cannot
        // influence the next.
        TempDir folder;
        LauncherRun::Options o;
        o.folder = folder.Path();
        o.registry = folder.File("registry.ini");
        c.prepare(folder, o);
        LauncherRun run(o);
        const unsigned long window = run.Window();
        ASSERT_NE(window, 0u) << run.Err();
        // The file exists while the launcher starts and is removed once the window is up, so it is
        // the click that meets the missing file.
        if (std::string(c.name) == "missing readme")
            fs::remove(folder.File("Readme.txt"));
        ClickAt(window, kColumnX, ColumnY(c.slot));
        if (c.slot == 0) {
            ASSERT_TRUE(run.WaitForErr("dialog ready\n")) << run.Err();
            const unsigned long dialog = WaitForWindowNamed("Device Setting");
            ASSERT_NE(dialog, 0u);
            if (std::string(c.name) == "device without modes") {
                // The second plug-in's list: "FakeVideo", then devices without modes.
                PointerTo(dialog, 60, 70);
                FocusWindow(dialog);
                PressKey("Down");
                // Shows that the choice has reached a device without modes before "Set" is
                // clicked. Without this wait the click could come while "FakeVideo" is still
                // chosen and store its mode.
                ASSERT_TRUE(run.WaitForErr("offers no modes")) << run.Err();
                ClickAt(dialog, kSetX, kSetY);
                ASSERT_TRUE(run.WaitForErr("nothing was stored")) << run.Err();
            } else if (c.pressSet) {
                ClickAt(dialog, kSetX, kSetY);
            }
            for (const std::string& text : c.said)
                EXPECT_TRUE(run.WaitForErr(text)) << run.Err();
            // Reached in each dialog case, with or without "Set" before it, because neither a
            // refused nor a failed store closes the dialog here.
            ClickAt(dialog, kCancelX, kCancelY);
            const auto end = Clock::now() + std::chrono::seconds(30);
            // The dialog has to be off the display before the pointer returns to the launcher, so
            // that it cannot take the click meant for Exit. The loop also stops if the launcher
            // has ended.
            while (Clock::now() < end && FindWindowNamed("Device Setting") != 0 && run.Running()) {
            }
        } else {
            for (const std::string& text : c.said)
                EXPECT_TRUE(run.WaitForErr(text)) << run.Err();
        }
        // Nothing was stored, and the launcher still answers: it lights a button.
        EXPECT_EQ(ReadFile(folder.File("registry.ini")).find("DefaultDevice"), std::string::npos);
        ASSERT_TRUE(run.Running()) << run.Err();
        // The pointer goes to Exit first without a click, so the light trace proves that the
        // launcher still handles events before it is told to end.
        PointerTo(window, kColumnX, ColumnY(7));
        EXPECT_TRUE(run.WaitForErr("light 7 32\n")) << run.Err();
        ClickAt(window, kColumnX, ColumnY(7));
        EXPECT_EQ(run.WaitForExit(), 0) << run.Err();
    }
}

TEST_F(LauncherWindowTest, FullScreenModeIsWrittenBackOnlyWhenItWasRead) {
    const std::string registry = dir.File("registry.ini");
    {
        // The inner block destroys this run before the second one starts on the same folder and
        // settings file. With no value to read, leaving the launcher must not create the file.
        LauncherRun run(Options());
        ASSERT_NE(run.Window(), 0u) << run.Err();
        ClickAt(run.Window(), kColumnX, ColumnY(7));
        EXPECT_EQ(run.WaitForExit(), 0) << run.Err();
        EXPECT_FALSE(fs::exists(registry));
    }
    const std::string stored = "[HKEY_LOCAL_MACHINE\\Software\\Brellum\\DuskHall]\n"
                               "FullScreenMode=1\n";
    WriteFile(registry, stored);
    LauncherRun run(Options());
    ASSERT_NE(run.Window(), 0u) << run.Err();
    // This run leaves through the close button, where the first used Exit.
    ClickAt(run.Window(), 495, 25);
    EXPECT_EQ(run.WaitForExit(), 0) << run.Err();
    // Searches for the stored section instead of comparing the whole file, as writing it back may
    // add other text such as a heading line.
    EXPECT_NE(ReadFile(registry).find(stored), std::string::npos) << ReadFile(registry);
}

TEST_F(LauncherWindowTest, UninstallRemovesSettingsAndSavesAfterConfirming) {
    const std::string folder = InstallCopy();
    fs::create_directory(folder + "/save");
    // One saved game and one unrelated file in the same folder. The message below must count 1,
    // and notes.txt has to survive both answers.
    WriteFile(folder + "/save/zsav1.sav", "save");
    WriteFile(folder + "/save/notes.txt", "mine");
    const std::string registry = dir.File("registry.ini");
    const std::string stored = "[HKEY_CURRENT_USER\\Software\\Brellum\\DuskHall]\n"
                               "DefaultDevice=SoftwareRenderer|WindowMode\n";
    // Cancel comes first because it must leave the save in place, which the ok turn then needs to
    // have something to remove.
    for (const char* answer : {"cancel", "ok"}) {
        SCOPED_TRACE(answer);
        // Written anew for each turn, so both start from the same settings.
        WriteFile(registry, stored);
        LauncherRun::Options o = Options();
        // Uses the copy, so the save folder next to it is the one affected and not that of the
        // built launcher.
        o.program = folder + "/launcher";
        // Message boxes are turned off for these runs, so the answer to the question comes from
        // this variable.
        o.env.push_back(std::string("DUSK_MESSAGEBOX_ANSWER=") + answer);
        LauncherRun run(o);
        ASSERT_NE(run.Window(), 0u) << run.Err();
        ClickAt(run.Window(), kColumnX, ColumnY(5));
        ASSERT_TRUE(run.WaitForErr("Uninstall: Remove your DuskHall settings")) << run.Err();
        const bool ok = std::string(answer) == "ok";
        // Waiting for the closing message makes sure the removal has finished before the files are
        // checked.
        if (ok)
            EXPECT_TRUE(run.WaitForErr("The settings and 1 saved games were removed."));
        // After cancel the settings and the save are still there; after ok both are gone.
        EXPECT_EQ(fs::exists(registry), !ok);
        EXPECT_EQ(fs::exists(folder + "/save/zsav1.sav"), !ok);
        EXPECT_TRUE(fs::exists(folder + "/save/notes.txt"));
        // Still there, rebuilt, and answering.
        ASSERT_TRUE(run.Running());
        PointerTo(run.Window(), kColumnX, ColumnY(7));
        EXPECT_TRUE(run.WaitForErr("light 7 32\n")) << run.Err();
        ClickAt(run.Window(), kColumnX, ColumnY(7));
        EXPECT_EQ(run.WaitForExit(), 0) << run.Err();
    }
}

TEST_F(LauncherWindowTest, SystemCheckAndCredits) {
    // The only plug-in in the folder, which gives the count of 1 expected in the report.
    fs::create_symlink(BinDir() + "/libgrelmark.so", dir.File("libgrelmark.so"));
    LauncherRun::Options o = Options();
    // Checked against a system without a GL library, where the button is offered.
    o.env.push_back("DUSK_GL_LIBRARY=libdusk-no-gl.so.1");
    LauncherRun run(o);
    ASSERT_NE(run.Window(), 0u) << run.Err();
    ClickAt(run.Window(), kColumnX, ColumnY(1));
    // Waits for this part of the report before stderr is read once for the checks that follow.
    ASSERT_TRUE(run.WaitForErr("GL renderer: ")) << run.Err();
    const std::string err = run.Err();
    EXPECT_NE(err.find("System check: Devices the game finds here:\n1 plug-in libraries\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("video: SoftwareRenderer (2 modes)\n"), std::string::npos) << err;
    EXPECT_NE(err.find("audio: DirectSound\n"), std::string::npos) << err;
    ClickAt(run.Window(), kColumnX, ColumnY(6));
    EXPECT_TRUE(run.WaitForErr("Credits: DuskHall")) << run.Err();
    ClickAt(run.Window(), kColumnX, ColumnY(7));
    EXPECT_EQ(run.WaitForExit(), 0) << run.Err();
}

TEST_F(LauncherWindowTest, SystemCheckIsNotOfferedWhereGLIsThere) {
    LauncherRun run(Options());
    ASSERT_NE(run.Window(), 0u) << run.Err();
    // This machine's GL library is found: the button stays dark and does nothing.
    PointerTo(run.Window(), kColumnX, ColumnY(1));
    // The pointer passes the second button before it reaches Exit, and the X server delivers the
    // moves in that order. Once "light 7 32" is there, the launcher has already dealt with the
    // second button.
    PointerTo(run.Window(), kColumnX, ColumnY(7));
    ASSERT_TRUE(run.WaitForErr("light 7 32\n")) << run.Err();
    ClickAt(run.Window(), kColumnX, ColumnY(1));
    ClickAt(run.Window(), kColumnX, ColumnY(7));
    EXPECT_EQ(run.WaitForExit(), 0) << run.Err();
    // Looked up after the program has ended, when its stderr is complete, so a late line cannot be
    // missed.
    EXPECT_EQ(run.Err().find("light 1 "), std::string::npos);
    EXPECT_EQ(run.Err().find("System check"), std::string::npos);
}

TEST_F(LauncherWindowTest, ASecondLauncherBringsTheFirstToTheFrontAndEnds) {
    LauncherRun first(Options());
    // The first launcher must have its window up before the second starts, or it would not be
    // settled which of them is the first.
    ASSERT_NE(first.Window(), 0u) << first.Err();
    TempDir other;
    LauncherRun::Options o = Options();
    o.folder = other.Path(); // same display and settings, another folder
    LauncherRun second(o);
    // No click is sent to the second launcher: it has to end by itself, with code 0.
    EXPECT_EQ(second.WaitForExit(), 0) << second.Err();
    EXPECT_TRUE(first.WaitForErr("launcher: brought to the front\n")) << first.Err();
    EXPECT_TRUE(first.Running());
    // The first launcher must still react to a click after being brought forward, and end
    // normally.
    ClickAt(first.Window(), kColumnX, ColumnY(7));
    EXPECT_EQ(first.WaitForExit(), 0) << first.Err();
}
