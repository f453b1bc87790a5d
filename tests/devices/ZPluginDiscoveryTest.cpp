// The real plug-in beside the fake ones: found, kept, its enumerators bounded.
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "devices/ZDeviceManager.h"
#include "platform/ZLibrary.h"
#include "platform/ZWindow.h"
#include "tests/support/TestSupport.h"

using dusk::test::BinDir;
using dusk::test::TempDir;

namespace {

// The game scans with its main window open; the video plug-in's probing relies on the display
// staying open around it, as it does there.
class ZPluginDiscovery : public testing::Test {
  protected:
    // A failed assertion here keeps the test body from running, so the tests can rely on an open
    // window.
    void SetUp() override {
        ASSERT_TRUE(ZRegisterWindowClass("PluginTest", ZDefWindowProc));
        window = ZCreateWindow("PluginTest", "DuskHall", 640, 480);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override { ZUnregisterWindowClass("PluginTest"); }

    ZWindowHandle window = nullptr;
};

} // namespace

TEST_F(ZPluginDiscovery, GrelmarkIsKeptBesideOtherPlugIns) {
    // Declared before the manager and so destroyed after it, once the libraries are released.
    TempDir dir;
    namespace fs = std::filesystem;
    fs::copy_file(BinDir() + "/libgrelmark.so", dir.File("libgrelmark.so"));
    fs::copy_file(FAKE_LIB_DIR "/libfake_plugin_a.so", dir.File("aaa_fake.so"));
    fs::copy_file(FAKE_LIB_DIR "/libnot_a_plugin.so", dir.File("zzz_other.so"));
    ZDeviceManager manager(dir.Path().c_str());
    int libraries = 0;
    for (void* v = manager.Libraries().First(); v; v = manager.Libraries().Next())
        ++libraries;
    // The real plug-in and the fake one; zzz_other.so has no enumerators and is not counted.
    EXPECT_EQ(libraries, 2);
    // The fake plug-in sorts first, so its descriptor leads the video list.
    void* first = manager.VideoDescriptors().First();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(static_cast<ZVideoDevice*>(first)->GetName(), "FakeVideo");
}

TEST_F(ZPluginDiscovery, EnumeratorsEndAtTheirCountAndRefuseNegativeIndices) {
    // Loaded directly, without a manager, so that the enumerators can be called with indices of
    // the test's choosing.
    ZLibraryHandle plugin = ZLoadLibrary((BinDir() + "/libgrelmark.so").c_str());
    ASSERT_NE(plugin, nullptr);
    for (const char* name : {"ZEnumVideoDevices", "ZEnumAudioDevices", "ZEnumInputDevices"}) {
        // The lookup gives an untyped address. One signature returning the common base serves all
        // three enumerators, as only GetName is called on the results.
        auto enumerate =
            reinterpret_cast<ZDeviceBase* (*)(int32_t)>(ZGetLibrarySymbol(plugin, name));
        ASSERT_NE(enumerate, nullptr) << name;
        EXPECT_EQ(enumerate(-1), nullptr) << name;
        int32_t count = 0;
        // The limit keeps an enumerator that never answers null from looping forever. Ending at 64
        // fails the check below; ending earlier makes count the first refused index.
        while (count < 64 && enumerate(count))
            ++count;
        EXPECT_LT(count, 64) << name;
        EXPECT_EQ(enumerate(count), nullptr) << name;
        for (int32_t i = 0; i < count; ++i) {
            // Asked again by index after the count is known, so the enumerators must answer the
            // same range a second time.
            const char* deviceName = enumerate(i)->GetName();
            EXPECT_TRUE(deviceName && *deviceName) << name << " " << i;
        }
    }
    ZFreeLibrary(plugin);
}

TEST(ZPluginDiscoveryTool, DevlistListsTheRealPlugIn) {
    // Runs the tool from its own folder without naming one, so it has to find the plug-in in the
    // current directory.
    std::string command = "cd '" + BinDir() + "' && ./devlist";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char chunk[512];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        out.append(chunk, n);
    // The status must be 0, and the output is printed on failure, since nothing else would show
    // what the tool said.
    EXPECT_EQ(pclose(pipe), 0) << out;
    EXPECT_NE(
        out.find("\"SoftwareRenderer\"\n    mode \"WindowMode\"\n    mode \"w640 h480 b16\"\n"),
        std::string::npos)
        << out;
    // The GL device comes first, under its renderer's name, with the window mode and the
    // display's modes.
    const size_t gl = out.find("video 0 \"");
    ASSERT_NE(gl, std::string::npos) << out;
    EXPECT_EQ(out.find("video 0 \"SoftwareRenderer\""), std::string::npos) << out;
    // Searching from the first video entry keeps earlier text from matching. The pattern stops
    // after "w" because the sizes depend on the display.
    EXPECT_NE(out.find("    mode \"WindowMode\"\n    mode \"w", gl), std::string::npos) << out;
    EXPECT_NE(out.find("input 0 \"DirectInput\"\n    mode \"Keyboard\"\n    mode \"Mouse\"\n"),
              std::string::npos)
        << out;
    // Exactly one library may count as a plug-in here, so a second one placed in this folder would
    // break the test.
    EXPECT_NE(out.find("1 plug-in libraries:"), std::string::npos) << out;
}
