// Plug-in discovery and device creation by name, on fake plug-ins in a scratch folder.
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "devices/ZDeviceManager.h"
#include "platform/ZLibrary.h"
#include "tests/support/TestSupport.h"

using dusk::test::ScopedChdir;
using dusk::test::TempDir;
using dusk::test::WriteFile;

namespace {

// Each fixture test has a ZDeviceManager scan a scratch folder of two fake plug-ins and some
// decoys, then checks the lists and devices it gives back. SplitList and NamesOf turn
// null-separated texts and descriptor lists into vectors that can be compared; SplitList stops at
// the first empty string and gives an empty vector for null. A device's name is the tag of the
// descriptor that made it, which shows which library answered. Devices run code inside the loaded
// libraries, so the tests delete them while the manager still lives.
std::vector<std::string> SplitList(const char* list) {
    std::vector<std::string> out;
    if (!list)
        return out;
    for (const char* p = list; *p; p += std::strlen(p) + 1)
        out.emplace_back(p);
    return out;
}

// First and Next take no position, so the list itself keeps the cursor: a second walk over the
// same list must not start inside this one.
std::vector<std::string> NamesOf(ZList& list) {
    std::vector<std::string> out;
    for (void* v = list.First(); v; v = list.Next())
        out.emplace_back(static_cast<ZDeviceBase*>(v)->GetName());
    return out;
}

// A folder holding the two fake plug-ins, a library that is not a plug-in and a file that is
// not a library at all.
class ZDeviceManagerTest : public testing::Test {
  protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        // The prefixes aaa and bbb set the order the tests expect: descriptors of build A come
        // before those of build B.
        fs::copy_file(FAKE_LIB_DIR "/libfake_plugin_a.so", dir.File("aaa_fake.so"));
        fs::copy_file(FAKE_LIB_DIR "/libfake_plugin_b.so", dir.File("bbb_fake.so"));
        fs::copy_file(FAKE_LIB_DIR "/libnot_a_plugin.so", dir.File("ccc_other.so"));
        ASSERT_TRUE(WriteFile(dir.File("broken.so"), "this is not a library"));
        ASSERT_TRUE(WriteFile(dir.File("readme.txt"), "not looked at"));
    }

    // Outlives the managers, which are locals of the test bodies, so the folder is still there
    // when they unload their libraries.
    TempDir dir;
};

} // namespace

TEST_F(ZDeviceManagerTest, FindsThePlugInsAndTheirDescriptorsInOrder) {
    ZDeviceManager manager(dir.Path().c_str());
    int libraries = 0;
    for (void* v = manager.Libraries().First(); v; v = manager.Libraries().Next())
        ++libraries;
    EXPECT_EQ(libraries, 2); // the other library and the broken file are skipped
    EXPECT_EQ(NamesOf(manager.AudioDescriptors()),
              (std::vector<std::string>{"DirectSound", "directsound", "DirectSound"}));
    EXPECT_EQ(NamesOf(manager.InputDescriptors()), (std::vector<std::string>{"DirectInput"}));
    // One from build A and ten from build B: its FakeVideo, eight long names and Short.
    EXPECT_EQ(NamesOf(manager.VideoDescriptors()).size(), 11u);
}

TEST_F(ZDeviceManagerTest, LibraryWithoutEnumeratorsIsUnloadedAgain) {
    ZDeviceManager manager(dir.Path().c_str());
    // RTLD_NOLOAD loads nothing: it gives a handle only if the library is already in the process,
    // so null means the manager did not keep it.
    EXPECT_EQ(dlopen(dir.File("ccc_other.so").c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    // A successful call also adds a reference, which has to be closed again or the library would
    // stay loaded after the manager is gone.
    void* kept = dlopen(dir.File("aaa_fake.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(kept, nullptr);
    if (kept)
        dlclose(kept);
}

TEST_F(ZDeviceManagerTest, DestructionUnloadsThePlugIns) {
    { ZDeviceManager manager(dir.Path().c_str()); }
    EXPECT_EQ(dlopen(dir.File("aaa_fake.so").c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    EXPECT_EQ(dlopen(dir.File("bbb_fake.so").c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST_F(ZDeviceManagerTest, CurrentDirectoryIsTheDefault) {
    // Entered before the manager is built without a path. Locals are destroyed in reverse, so the
    // manager also goes before the old directory returns.
    ScopedChdir here(dir.Path());
    ZDeviceManager manager;
    EXPECT_EQ(NamesOf(manager.InputDescriptors()), (std::vector<std::string>{"DirectInput"}));
}

struct CreateCase {
    const char* name;
    const char* parameter;
    const char* made; // tag of the descriptor that made the device, or null
};

// Lets googletest print a case readably when it fails. The tag is left out because it may be null,
// which must not be streamed as text.
std::ostream& operator<<(std::ostream& out, const CreateCase& c) {
    return out << c.name << " " << c.parameter;
}

class ZDeviceManagerCreate : public ZDeviceManagerTest,
                             public testing::WithParamInterface<CreateCase> {};

TEST_P(ZDeviceManagerCreate, FirstMatchingDescriptorThatSucceedsMakesTheDevice) {
    ZDeviceManager manager(dir.Path().c_str());
    ZAudioDevice* device = manager.CreateAudio(GetParam().name, GetParam().parameter);
    if (!GetParam().made) {
        EXPECT_EQ(device, nullptr);
        return;
    }
    ASSERT_NE(device, nullptr);
    EXPECT_STREQ(device->GetName(), GetParam().made);
    delete device; // before the library goes
}

// With "fail:A1" the first descriptor refuses and "directsound" makes A2. "DirectSoundX" shows
// that a name must match as a whole, and the empty name matches nothing.
INSTANTIATE_TEST_SUITE_P(
    Audio, ZDeviceManagerCreate,
    testing::Values(CreateCase{"DirectSound", "", "A1"}, CreateCase{"directSOUND", "", "A1"},
                    CreateCase{"DirectSound", "fail:A1", "A2"},
                    // Both of the first library's fail: the second library's is used.
                    CreateCase{"DirectSound", "fail:A1,A2", "B1"},
                    CreateCase{"DirectSound", "fail:A1,A2,B1", nullptr},
                    CreateCase{"DirectSoundX", "", nullptr}, CreateCase{"", "", nullptr}));

TEST_F(ZDeviceManagerTest, DevicesAreMadeForTheManagersWindow) {
    ZDeviceManager manager(dir.Path().c_str());
    // A parameter that does not begin with "fail:" makes no fake descriptor refuse, so "keyboard"
    // passes.
    ZInputDevice* before = manager.CreateInput("directinput", "keyboard");
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(SplitList(before->GetModeList()), (std::vector<std::string>{"nowindow"}));
    // Not a real window: the fake device only tests the handle for null and never follows it.
    auto window = reinterpret_cast<ZWindowHandle>(static_cast<uintptr_t>(0x1000));
    manager.SetWindow(window);
    ZVideoDevice* video = manager.CreateVideo("FAKEVIDEO", "WindowMode");
    ASSERT_NE(video, nullptr);
    EXPECT_STREQ(video->GetName(), "A-video");
    EXPECT_EQ(SplitList(video->GetModeList()), (std::vector<std::string>{"window"}));
    // The video list falls through too: the second library's FakeVideo.
    ZVideoDevice* second = manager.CreateVideo("FakeVideo", "fail:A-video");
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->GetName(), "B-video");
    EXPECT_EQ(manager.CreateInput(nullptr, "mouse"), nullptr);
    // Neither fake has network descriptors, so there is nothing to match.
    EXPECT_EQ(manager.CreateNetwork("DirectPlay TCP/IP"), nullptr);

    void* live = ZGetLibrarySymbol(manager.Libraries().First(), "FakeLiveDevices");
    ASSERT_NE(live, nullptr);
    // The symbol comes from the first library, build A. It made "before" and "video"; "second" is
    // counted by build B, hence 2 and not 3.
    EXPECT_EQ(reinterpret_cast<int (*)()>(live)(), 2);
    delete before;
    delete video;
    delete second;
    EXPECT_EQ(reinterpret_cast<int (*)()>(live)(), 0);
}

TEST_F(ZDeviceManagerTest, VideoNamesShareOneBoundedBuffer) {
    ZDeviceManager manager(dir.Path().c_str());
    const char* names = manager.VideoDeviceNames();
    std::vector<std::string> listed = SplitList(names);
    // Starts at 1 for the empty string that ends the list; each name then costs its length plus a
    // null. The expected names give 1 + 10 + 10 + 7 * 63 + 6 = 468 bytes.
    size_t bytes = 1;
    for (const std::string& n : listed)
        bytes += n.size() + 1;
    EXPECT_LE(bytes, static_cast<size_t>(ZDeviceManager::NameBufferSize));
    // Seven of the eight long names fit; the eighth is left out but the short one after it
    // still goes in.
    ASSERT_EQ(listed.size(), 10u);
    EXPECT_EQ(listed[0], "FakeVideo");
    // Both libraries' FakeVideo are listed: equal names are not merged.
    EXPECT_EQ(listed[1], "FakeVideo");
    EXPECT_EQ(listed[2].substr(0, 9), "LongName0");
    EXPECT_EQ(listed[8].substr(0, 9), "LongName6");
    EXPECT_EQ(listed[9], "Short");
    // The same buffer each call.
    EXPECT_EQ(manager.VideoDeviceNames(), names);
}

TEST_F(ZDeviceManagerTest, VideoModesOfTheFirstDescriptorOfTheName) {
    ZDeviceManager manager(dir.Path().c_str());
    EXPECT_EQ(SplitList(manager.VideoModes("fakevideo")),
              (std::vector<std::string>{"WindowMode", "w640 h480 b16"}));
    // An unknown or null name gives null, not an empty list.
    EXPECT_EQ(manager.VideoModes("NoSuchDevice"), nullptr);
    EXPECT_EQ(manager.VideoModes(nullptr), nullptr);
}

TEST(ZDeviceManagerEmpty, FolderWithoutPlugInsGivesNothing) {
    TempDir dir;
    ZDeviceManager manager(dir.Path().c_str());
    EXPECT_TRUE(manager.Libraries().IsEmpty());
    // With no descriptors the names are still a readable empty text, not null.
    EXPECT_STREQ(manager.VideoDeviceNames(), "");
    EXPECT_EQ(manager.CreateVideo("SoftwareRenderer", "WindowMode"), nullptr);
}
