#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>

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

    // Width, height and bits per pixel of a BMP file, and the largest colour byte in it.
    static bool ReadBmp(const std::string& path, int32_t& width, int32_t& height, int& bits,
                        int& brightest) {
        const std::string b = ReadFile(path);
        if (b.size() < 54 || b[0] != 'B' || b[1] != 'M')
            return false;
        uint32_t offset;
        std::memcpy(&offset, b.data() + 10, 4);
        std::memcpy(&width, b.data() + 18, 4);
        std::memcpy(&height, b.data() + 22, 4);
        uint16_t bpp;
        std::memcpy(&bpp, b.data() + 28, 2);
        bits = bpp;
        brightest = 0;
        for (size_t i = offset; i < b.size(); ++i)
            brightest = std::max(brightest, int(static_cast<unsigned char>(b[i])));
        return offset < b.size();
    }

    TempDir dir;
};

TEST_F(GameProgram, SoftwareDeviceRunsAndTakesAScreenshot) {
    ASSERT_EQ(RunGame("--video SoftwareRenderer --mode WindowMode --frames 30 --shot 10"), 0)
        << Err();
    int32_t w = 0, h = 0;
    int bits = 0, brightest = 255;
    ASSERT_TRUE(ReadBmp(dir.File("capture/dusk000.bmp"), w, h, bits, brightest));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(std::abs(h), 480);
    // Nothing is in the world yet: the cleared picture, black to the last byte.
    EXPECT_EQ(brightest, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.File("capture/dusk001.bmp")));
}

TEST_F(GameProgram, GlDeviceRunsAndTakesScreenshots) {
    std::string gl;
    // The plug-in and its GL driver stay loaded to the end of the run: the driver's lasting
    // allocations only look lost once its library is unloaded.
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
    static ZDeviceManager* manager = new ZDeviceManager(BinDir().c_str());
    for (const char* n = manager->VideoDeviceNames(); *n; n += std::strlen(n) + 1)
        if (std::strcmp(n, "SoftwareRenderer") != 0 && gl.empty())
            gl = n;
    if (gl.empty())
        GTEST_SKIP() << "no GL video device on this display";
    ASSERT_EQ(RunGame("--video '" + gl + "' --mode WindowMode --frames 30 --shot 10,20"), 0)
        << Err();
    for (const char* name : {"capture/dusk000.bmp", "capture/dusk001.bmp"}) {
        int32_t w = 0, h = 0;
        int bits = 0, brightest = 255;
        ASSERT_TRUE(ReadBmp(dir.File(name), w, h, bits, brightest)) << name;
        EXPECT_EQ(w, 640);
        EXPECT_EQ(std::abs(h), 480);
        EXPECT_LE(brightest, 8) << name;
    }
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

TEST_F(GameProgram, CommandLineAnswers) {
    EXPECT_EQ(RunGame("--help"), 0);
    EXPECT_NE(ReadFile(dir.File("out.txt")).find("--shot"), std::string::npos);
    EXPECT_EQ(RunGame("--version"), 0);
    EXPECT_FALSE(ReadFile(dir.File("out.txt")).empty());
    EXPECT_EQ(RunGame("--frames nine"), 2);
    EXPECT_EQ(RunGame("--data /no/such/folder --frames 1"), 2);
    EXPECT_NE(Err().find("/no/such/folder"), std::string::npos);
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
