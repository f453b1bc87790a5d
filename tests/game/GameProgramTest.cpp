#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "devices/ZDeviceManager.h"
#include "tests/support/TestSupport.h"

using namespace dusk::test;

namespace {

// A folder laid out as the game is installed: the plug-in and the pack beside each other, and the
// settings file of its own.
class GameProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        fs::create_symlink(BinDir() + "/libgrelmark.so", dir.File("libgrelmark.so"));
        fs::create_symlink(BinDir() + "/duskhall.nop", dir.File("duskhall.nop"));
    }

    // Runs the game in the folder; returns its exit code, or -1 when it did not exit.
    int RunGame(const std::string& arguments, const std::string& folder = {}) {
        const std::string command =
            "cd '" + (folder.empty() ? dir.Path() : folder) + "' && DUSK_REGISTRY='" +
            dir.File("registry.ini") + "' ALSOFT_DRIVERS=null '" + BinDir() + "/duskhall' " +
            arguments + " > '" + dir.File("out.txt") + "' 2> '" + dir.File("err.txt") + "'";
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string Err() { return ReadFile(dir.File("err.txt")); }

    // A 24- or 32-bit BMP as the devices write it.
    struct Picture {
        int32_t width = 0, height = 0;
        std::vector<uint32_t> pixels; // 0x00RRGGBB, top row first
        // Pixels of a rectangle that are not black.
        int Lit(int x0, int y0, int x1, int y1) const {
            int lit = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    lit += pixels[static_cast<size_t>(y) * width + x] != 0;
            return lit;
        }
    };
    static bool ReadBmp(const std::string& path, Picture& picture) {
        const std::string b = ReadFile(path);
        if (b.size() < 54 || b[0] != 'B' || b[1] != 'M')
            return false;
        uint32_t offset;
        int32_t w, h;
        uint16_t bits;
        std::memcpy(&offset, b.data() + 10, 4);
        std::memcpy(&w, b.data() + 18, 4);
        std::memcpy(&h, b.data() + 22, 4);
        std::memcpy(&bits, b.data() + 28, 2);
        if ((bits != 24 && bits != 32) || w <= 0 || h == 0)
            return false;
        const int32_t rows = std::abs(h);
        const size_t bytes = bits / 8, stride = (w * bytes + 3) & ~size_t(3);
        if (offset + stride * rows > b.size())
            return false;
        picture.width = w;
        picture.height = rows;
        picture.pixels.assign(static_cast<size_t>(w) * rows, 0);
        for (int32_t y = 0; y < rows; ++y) {
            const size_t row = offset + stride * (h > 0 ? rows - 1 - y : y);
            for (int32_t x = 0; x < w; ++x) {
                const auto* p = reinterpret_cast<const unsigned char*>(b.data() + row + x * bytes);
                picture.pixels[static_cast<size_t>(y) * w + x] = p[2] << 16 | p[1] << 8 | p[0];
            }
        }
        return true;
    }

    // The level of a real map, with the palette its textures index.
    std::string RealLevel() {
        std::filesystem::create_directories(dir.File("data/test"));
        std::filesystem::copy_file(TestData("maps/quake.pal"), dir.File("data/test/quake.pal"));
        return "--map '" + TestData("maps/bsp29/lqdm2.bsp") + "'";
    }

    static std::string GlDevice() {
        // The plug-in and its GL driver stay loaded to the end of the run: the driver's lasting
        // allocations only look lost once its library is unloaded.
        if (!PinSoftwareGlDriver())
            return {};
        static ZDeviceManager* manager = new ZDeviceManager(BinDir().c_str());
        for (const char* n = manager->VideoDeviceNames(); *n; n += std::strlen(n) + 1)
            if (std::strcmp(n, "SoftwareRenderer") != 0)
                return n;
        return {};
    }

    TempDir dir;
};

// The tests that show a level of a real map from the outside data.
using GameProgramOutsideData = GameProgram;

TEST_F(GameProgram, SoftwareDeviceRunsAndTakesAScreenshot) {
    ASSERT_EQ(RunGame("--video SoftwareRenderer --mode WindowMode --frames 30 --shot 10"), 0)
        << Err();
    Picture p;
    ASSERT_TRUE(ReadBmp(dir.File("capture/dusk000.bmp"), p));
    EXPECT_EQ(p.width, 640);
    EXPECT_EQ(p.height, 480);
    // Nothing is in the world yet: the cleared picture, black to the last pixel.
    EXPECT_EQ(p.Lit(0, 0, 640, 480), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.File("capture/dusk001.bmp")));
}

TEST_F(GameProgramOutsideData, SoftwareDeviceShowsALevel) {
    if (!HasTestData())
        GTEST_SKIP() << MissingTestDataLine();
    ASSERT_EQ(
        RunGame("--video SoftwareRenderer --mode WindowMode --frames 12 --shot 10 " + RealLevel()),
        0)
        << Err();
    Picture p;
    ASSERT_TRUE(ReadBmp(dir.File("capture/dusk000.bmp"), p));
    ASSERT_EQ(p.width, 640);
    // The windowed software device draws a quarter-size picture in the top-left corner. The view
    // is the player's eye at the level's start, where this map is dim, and light maps keep their
    // own size: a quarter of it is lit.
    EXPECT_GT(p.Lit(0, 0, 320, 240), 320 * 240 / 4);
    EXPECT_EQ(p.Lit(320, 0, 640, 480) + p.Lit(0, 240, 320, 480), 0);
}

TEST_F(GameProgram, GlDeviceRunsAndTakesScreenshots) {
    const std::string gl = GlDevice();
    if (gl.empty())
        GTEST_SKIP() << "no software GL driver or GL video device on this display";
    ASSERT_EQ(RunGame("--video '" + gl + "' --mode WindowMode --frames 30 --shot 10,20"), 0)
        << Err();
    for (const char* name : {"capture/dusk000.bmp", "capture/dusk001.bmp"}) {
        Picture p;
        ASSERT_TRUE(ReadBmp(dir.File(name), p)) << name;
        EXPECT_EQ(p.width, 640);
        EXPECT_EQ(p.height, 480);
        EXPECT_EQ(p.Lit(0, 0, 640, 480), 0) << name;
    }
}

TEST_F(GameProgramOutsideData, GlDeviceShowsALevel) {
    if (!HasTestData())
        GTEST_SKIP() << MissingTestDataLine();
    const std::string gl = GlDevice();
    if (gl.empty())
        GTEST_SKIP() << "no software GL driver or GL video device on this display";
    ASSERT_EQ(
        RunGame("--video '" + gl + "' --mode WindowMode --frames 12 --shot 10 " + RealLevel()), 0)
        << Err();
    Picture p;
    ASSERT_TRUE(ReadBmp(dir.File("capture/dusk000.bmp"), p));
    ASSERT_EQ(p.width, 640);
    // The room around the start fills the screen.
    EXPECT_GT(p.Lit(0, 0, 640, 480), 640 * 480 * 8 / 10);
}

TEST_F(GameProgram, StoredChoiceAndFallback) {
    // No stored choice: the first device with its first mode, said once on stderr.
    ASSERT_EQ(RunGame("--frames 3"), 0) << Err();
    EXPECT_NE(Err().find("no video device chosen"), std::string::npos);
    ASSERT_TRUE(WriteFile(dir.File("registry.ini"),
                          "[HKEY_CURRENT_USER\\Software\\Brellum\\DuskHall]\n"
                          "DefaultDevice=SoftwareRenderer|WindowMode\n"));
    ASSERT_EQ(RunGame("--frames 3 --shot 1"), 0) << Err();
    EXPECT_EQ(Err().find("no video device"), std::string::npos) << Err();
    EXPECT_TRUE(std::filesystem::exists(dir.File("capture/dusk000.bmp")));
}

// Starts the game without a frame limit, holds Escape down in its window for a moment, then
// Return, and returns the game's exit code (124 when it was still running after 20 s).
int PressEscapeIn(const std::string& folder, const std::string& arguments) {
    // Escape is pressed until the game has gone (at most ten times): on a busy machine the
    // first press may come before the game reads its keys. On the demo's title Escape skips the
    // logos, then opens the exit dialog, where Return says yes.
    const std::string command =
        "cd '" + folder + "' && DUSK_REGISTRY='" + folder + "/registry.ini' ALSOFT_DRIVERS=null " +
        "timeout 20 '" + BinDir() + "/duskhall' " + arguments + " > /dev/null 2>&1 & game=$!; " +
        "for i in $(seq 100); do xdotool search --name '^DuskHall$' > /dev/null 2>&1 && break; "
        "sleep 0.1; done; sleep 0.5; for i in $(seq 10); do kill -0 $game 2> /dev/null || break; "
        "xdotool keydown Escape; sleep 0.3; xdotool keyup Escape; sleep 0.5; "
        "xdotool keydown Return; sleep 0.3; xdotool keyup Return; sleep 0.5; done; wait $game";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(GameProgram, EscapeEndsTheGame) {
    // The demo opens on its title, whose exit dialog Escape opens and Return confirms.
    EXPECT_EQ(PressEscapeIn(dir.Path(), "--video SoftwareRenderer --mode WindowMode"), 0);
    // A script that reads no keys: the game itself ends on Escape.
    ASSERT_TRUE(WriteFile(dir.File("quiet.scp"), "ScriptMain() { }\n"));
    EXPECT_EQ(
        PressEscapeIn(dir.Path(), "--video SoftwareRenderer --mode WindowMode --script quiet.scp"),
        0);
}

TEST_F(GameProgram, CommandLineAnswers) {
    EXPECT_EQ(RunGame("--help"), 0);
    EXPECT_NE(ReadFile(dir.File("out.txt")).find("--shot"), std::string::npos);
    EXPECT_EQ(RunGame("--version"), 0);
    EXPECT_FALSE(ReadFile(dir.File("out.txt")).empty());
    EXPECT_EQ(RunGame("--frames nine"), 2);
    EXPECT_EQ(RunGame("--data /no/such/folder --frames 1"), 2);
    EXPECT_NE(Err().find("/no/such/folder"), std::string::npos);
}

// The demo run's file log: every name read stays inside the game's folders, and the game writes
// only its screenshots and its settings.
TEST_F(GameProgram, FileLogShowsWhatTheDemoReadsAndWrites) {
    std::filesystem::create_symlink(BinDir() + "/data", dir.File("data"));
    ASSERT_EQ(RunGame("--video SoftwareRenderer --mode WindowMode --new-game --frames 30 --shot 10 "
                      "--file-log '" +
                      dir.File("files.txt") + "'"),
              0)
        << Err();
    const std::string log = ReadFile(dir.File("files.txt"));
    EXPECT_NE(log.find("pack data/script/_duskhall.scp\n"), std::string::npos) << log;
    EXPECT_NE(log.find("disk data/map/school.bsp\n"), std::string::npos) << log;
    size_t writes = 0, start = 0;
    while (start < log.size()) {
        const size_t end = log.find('\n', start);
        ASSERT_NE(end, std::string::npos) << "the log ends inside a line";
        const std::string line = log.substr(start, end - start);
        start = end + 1;
        const size_t blank = line.find(' ');
        ASSERT_NE(blank, std::string::npos) << line;
        const std::string word = line.substr(0, blank), path = line.substr(blank + 1);
        if (word == "write") {
            ++writes;
            const bool allowed = path.rfind("capture/", 0) == 0 || path.rfind("save/", 0) == 0 ||
                                 path == dir.File("registry.ini");
            EXPECT_TRUE(allowed) << line;
            continue;
        }
        EXPECT_TRUE(word == "disk" || word == "pack" || word == "missing") << line;
        EXPECT_NE(path.front(), '/') << line;
        EXPECT_EQ(path.find(".."), std::string::npos) << line;
    }
    EXPECT_GE(writes, 1u); // the screenshot
    // A log that cannot be made stops the game before it starts.
    EXPECT_EQ(RunGame("--frames 1 --file-log '" + dir.File("no/such/folder/files.txt") + "'"), 2);
    EXPECT_NE(Err().find("no/such/folder/files.txt"), std::string::npos);
}

// The frame-time file of a short run: one line per update, a line per frame, and the summary
// with its percentiles in order and the peak memory.
TEST_F(GameProgram, StatsFileSummarisesTheRun) {
    ASSERT_EQ(RunGame("--video SoftwareRenderer --mode WindowMode --frames 40 --stats stats.txt"),
              0)
        << Err();
    const std::string text = ReadFile(dir.File("stats.txt"));
    EXPECT_NE(text.find("\nload start "), std::string::npos) << text;
    EXPECT_NE(text.find("\nupdate 40 "), std::string::npos);
    EXPECT_EQ(text.find("\nupdate 41 "), std::string::npos);
    EXPECT_NE(text.find("\nframe 1 updates "), std::string::npos);
    const size_t at = text.rfind("summary ");
    ASSERT_NE(at, std::string::npos) << text;
    size_t updates = 0, frames = 0;
    double median = 0, p95 = 0, p99 = 0;
    long long peak = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + at,
                          "summary updates %zu frames %zu frame_median %lf frame_p95 %lf "
                          "frame_p99 %lf work_median %*f work_p95 %*f work_p99 %*f "
                          "update_median %*f update_p99 %*f peak_memory_kib %lld",
                          &updates, &frames, &median, &p95, &p99, &peak),
              6)
        << text.substr(at);
    EXPECT_EQ(updates, 40u);
    EXPECT_GE(frames, 1u);
    EXPECT_LE(median, p95);
    EXPECT_LE(p95, p99);
    EXPECT_GT(peak, 1000);
}

TEST_F(GameProgram, DataFolderOption) {
    TempDir elsewhere;
    ASSERT_EQ(RunGame("--data '" + dir.Path() +
                          "' --video SoftwareRenderer --mode WindowMode --frames 5 --shot 2",
                      elsewhere.Path()),
              0)
        << Err();
    EXPECT_TRUE(std::filesystem::exists(dir.File("capture/dusk000.bmp"))) << Err();
    EXPECT_FALSE(std::filesystem::exists(elsewhere.File("capture")));
}

} // namespace

namespace {

// A console command typed key by key into the running game's window: the start script opens
// the console on its key and takes a screenshot on F12.
TEST_F(GameProgram, TheDisplayShowsThePointedDoorsHand) {
    namespace fs = std::filesystem;
    for (const char* built : {"data/misc/gui/icon.ini", "data/model/door/door.pet"})
        if (!fs::exists(BinDir() + "/" + built))
            GTEST_SKIP() << "the demo data is not built (" << BinDir() << "/data)";
    fs::create_symlink(BinDir() + "/data", dir.File("data"));
    // The player stands in the corridor facing the classroom door, within the pointer's reach.
    ASSERT_TRUE(WriteFile(dir.File("door.scp"),
                          "$ScriptFolder = \"data/script/\";\n"
                          "ScriptMain() {\n"
                          "  LoadObject(\"ZObjSchool\", \"배경\", \"*map data/map/school.bsp\");\n"
                          "  LoadObject(\"ZObjPlayer\", \"유저\", \"*clickScript \");\n"
                          "  SendMessage(\"유저\", \"위치\", \"206 24 12\");\n"
                          "  LoadObject(\"ZObjCamera\", \"카메라\", \"\");\n"
                          "  SendMessage(\"유저\", \"캡춰\", \"카메라 머리\");\n"
                          "  SendMessage(\"유저\", \"획득\", \"나침반\");\n"
                          "  SendMessage(\"허드\", \"켜기\", \"허드\");\n"
                          "  LoadObject(\"ZObjStaticBody\", \"문\", "
                          "\"*pet data/model/door.pet *pos 200.5 0.5 88\");\n"
                          "  SendMessage(\"문\", \"스크립트설정\", \"손잡이 door\");\n"
                          "  SendMessage(\"main\", \"게임시작\", \"시작\");\n"
                          "}\n"
                          "Process() { }\n"));
    ASSERT_EQ(RunGame("--video SoftwareRenderer --mode 'w640 h480 b16' --script door.scp "
                      "--frames 40 --shot 30"),
              0)
        << Err();
    Picture shot;
    ASSERT_TRUE(ReadBmp(dir.File("capture/dusk000.bmp"), shot)) << Err();
    const std::string kept = PictureDir() + "/hud_door_in_game.bmp";
    fs::copy_file(dir.File("capture/dusk000.bmp"), kept, fs::copy_options::overwrite_existing);
    // The hand (the door's cursor word, out of reach of a click) on its dimmed place at the
    // view's centre over the bright door: dark pixels around bright ones.
    int dark = 0, bright = 0;
    for (int y = 226; y < 254; ++y)
        for (int x = 306; x < 334; ++x) {
            const uint32_t p = shot.pixels[size_t(y) * shot.width + x];
            const int g = (p >> 8) & 255;
            dark += g < 40;
            bright += g > 200;
        }
    EXPECT_GT(dark, 100) << kept;
    EXPECT_GT(bright, 150) << kept;
    // The condition (with the compass: its full ring), the frame and the compass are drawn.
    EXPECT_GT(shot.Lit(16, 416, 64, 464), 150) << kept;
    EXPECT_GT(shot.Lit(564, 12, 628, 76), 150) << kept;
}

TEST_F(GameProgram, ConsoleCommandTypedIntoTheGameSavesAndShowsTheStoreLine) {
    namespace fs = std::filesystem;
    fs::create_directories(dir.File("data/misc"));
    for (const char* file : {"font.bmp", "consolbg.bmp"}) {
        const std::string made = BinDir() + "/data/misc/" + file;
        if (!fs::exists(made))
            GTEST_SKIP() << "the console font is not built (" << BinDir() << "/data/misc)";
        fs::create_symlink(made, dir.File(std::string("data/misc/") + file));
    }
    ASSERT_TRUE(WriteFile(dir.File("data/misc/keyset.txt"),
                          "3\nEscape {key keystate 27} \nConsole {key keystate 96} \n"
                          "Shot {key keystate 144} \n"));
    ASSERT_TRUE(WriteFile(dir.File("console.scp"),
                          "ScriptMain() { LoadObject(\"ZObjConsole\", \"콘솔\", \"\");\n"
                          "  SendMessage(\"main\", \"게임시작\", \"시작\"); }\n"
                          "Process() {\n"
                          "  if (GetKeyStatus(\"Console\") == 1) { SendMessage(\"콘솔\", \"turn\", "
                          "\"on\"); }\n"
                          "  if (GetKeyStatus(\"Shot\") == 1) { SendMessage(\"main\", "
                          "\"screencapture\", \"\"); }\n"
                          "  if (GetKeyStatus(\"Escape\") == 1) { SendMessage(\"main\", \"exit\", "
                          "\"\"); }\n"
                          "}\n"));
    // Each step waits for what the game shows (the window, the save, the screenshot), with a
    // deadline; keys are held long enough for one update at the lowest rate to see them.
    const std::string folder = dir.Path();
    const std::string command =
        "cd '" + folder + "' && DUSK_REGISTRY='" + folder + "/registry.ini' ALSOFT_DRIVERS=null " +
        "timeout 40 '" + BinDir() +
        "/duskhall' --video SoftwareRenderer --mode WindowMode --script console.scp > out.txt "
        "2> err.txt & game=$!; "
        "for i in $(seq 100); do xdotool search --name '^DuskHall$' > /dev/null 2>&1 && break; "
        "sleep 0.1; done; sleep 1; "
        "xdotool keydown grave; sleep 0.2; xdotool keyup grave; sleep 0.5; "
        "xdotool type --delay 120 'savescene 1'; sleep 0.2; "
        "xdotool keydown Return; sleep 0.2; xdotool keyup Return; "
        "for i in $(seq 100); do [ -f save/zsav1.sav ] && break; sleep 0.1; done; sleep 2; "
        "xdotool keydown F12; sleep 0.2; xdotool keyup F12; "
        "for i in $(seq 100); do [ -f capture/dusk000.bmp ] && break; sleep 0.1; done; "
        "for i in $(seq 10); do kill -0 $game 2> /dev/null || break; "
        "xdotool keydown Escape; sleep 0.3; xdotool keyup Escape; sleep 0.5; done; wait $game";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Err();
    EXPECT_TRUE(fs::exists(dir.File("save/zsav1.sav")));
    EXPECT_NE(ReadFile(dir.File("out.txt")).find("STORE save/zsav1.sav !!!"), std::string::npos);
    EXPECT_NE(ReadFile(dir.File("save/zsav1.sav")).find("Create ZObjConsole \"\" as 콘솔"),
              std::string::npos);
    Picture shot;
    ASSERT_TRUE(ReadBmp(dir.File("capture/dusk000.bmp"), shot)) << Err();
    // Ten lines are shown: the newest, "> SAVESCENE 1", at y 205, the STORE line above it at
    // 185 and the welcome at 165; the input line at 225.
    const int store = shot.Lit(5, 185, 5 + 24 * 8, 201);
    const int typed = shot.Lit(5, 205, 5 + 13 * 8, 221);
    const int welcome = shot.Lit(5, 165, 5 + 25 * 8, 181);
    EXPECT_GT(store, 100);
    EXPECT_GT(typed, 50);
    EXPECT_GT(welcome, 100);
    EXPECT_EQ(shot.Lit(5 + 26 * 8, 165, 600, 181), shot.Lit(5 + 26 * 8, 185, 600, 201))
        << "past the texts the rows look alike";
    const std::string png = BinDir() + "/test-pictures/console_in_game.bmp";
    std::filesystem::create_directories(BinDir() + "/test-pictures");
    std::filesystem::copy_file(dir.File("capture/dusk000.bmp"), png,
                               std::filesystem::copy_options::overwrite_existing);
}

} // namespace
