// The launcher's pictures, buttons and device settings, without a window.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Launcher/Launcher.h"
#include "Launcher/LauncherButtons.h"
#include "Launcher/LauncherDeviceSettings.h"
#include "Launcher/LauncherResources.h"
#include "tests/launcher/LauncherTestHost.h"
#include "tests/support/TestSupport.h"

using dusk::test::ReadFile;
using dusk::test::TempDir;
using dusk::test::WriteFile;

TEST(LauncherPictures, EveryResourceHasItsSize) {
    namespace id = LauncherResourceId;
    // Each row gives a resource id and the exact width and height its decoded picture must have. A
    // new picture resource needs a row here to be covered.
    struct Size {
        int id, width, height;
    } sizes[] = {
        {id::Background, 520, 320}, {id::DeviceSetting, 128, 10}, {id::SystemCheck, 128, 10},
        {id::Readme, 128, 10},      {id::HomePage, 128, 10},      {id::LatestVersion, 128, 10},
        {id::Uninstall, 128, 10},   {id::Credits, 128, 10},       {id::Exit, 128, 10},
        {id::StartGame, 130, 11},   {id::InstallGame, 143, 11},   {id::Close, 30, 30}};
    for (const Size& s : sizes) {
        LauncherImage image;
        std::string reason;
        // A picture that does not decode ends the test at once, because its width and height would
        // mean nothing. The id and the decoder's reason are printed with the failure.
        ASSERT_TRUE(LauncherDecodeBmp(LauncherResource(s.id), image, &reason)) << s.id << reason;
        EXPECT_EQ(image.width, s.width) << s.id;
        EXPECT_EQ(image.height, s.height) << s.id;
    }
    EXPECT_TRUE(LauncherResource(999).empty());
}

TEST(LauncherPictures, DamagedBmpIsRefused) {
    const std::span<const uint8_t> good = LauncherResource(LauncherResourceId::Close);
    // A writable copy of a picture that decodes, so each patched entry below differs from a good
    // file in one field.
    std::vector<uint8_t> bytes(good.begin(), good.end());
    // Patches four bytes in a fresh copy and leaves the original alone. It uses memcpy because
    // header offsets such as 18 and 22 are not multiples of four.
    auto withU32 = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> b = bytes;
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    // The first two entries are shorter than a BMP header, so the decoder must check the length
    // before it reads a field. The height 0x80000000 has no positive counterpart in 32 bits, so
    // flipping its sign is not enough to get a row count.
    std::vector<std::vector<uint8_t>> bad = {
        {},
        {'B', 'M'},
        std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), // pixels cut short
        withU32(18, 0),                                       // no width
        withU32(18, 100000),                                  // far too wide
        withU32(22, 0x80000000u),                             // most negative height
        withU32(30, 1),                                       // compressed
        withU32(46, 1000),                                    // palette past its depth
        withU32(10, 0xFFFFFFF0u),                             // pixels past the end
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        LauncherImage image;
        std::string reason;
        EXPECT_FALSE(LauncherDecodeBmp(bad[i], image, &reason)) << i;
        // A refusal has to fill in the reason as well as return false, since the reason is what
        // gets shown.
        EXPECT_FALSE(reason.empty()) << i;
    }
}

TEST(LauncherPictures, LabelsAreAddedAtTheirStrengths) {
    LauncherImage target{2, 1, {100, 200, 250, 10, 20, 30}};
    const LauncherImage label{1, 1, {100, 100, 100}};
    LauncherImage full = target, half = target, most = target;
    // Strength 10 adds the whole label byte and stops at 255: 100+100 gives 200, while 200+100 and
    // 250+100 both give 255. Strength 5 adds half, so 10, 20, 30 at x = 1 become 60, 70, 80.
    LauncherAddPicture(full, label, 0, 0, 10);
    LauncherAddPicture(half, label, 1, 0, 5);
    LauncherAddPicture(most, label, 5, 5, 8); // outside: nothing
    EXPECT_EQ(full.bytes, (std::vector<uint8_t>{200, 255, 255, 10, 20, 30}));
    EXPECT_EQ(half.bytes, (std::vector<uint8_t>{100, 200, 250, 60, 70, 80}));
    EXPECT_EQ(most.bytes, target.bytes);
}

TEST(LauncherPictures, ButtonLevelsBlendLitAndNormal) {
    const LauncherImage lit{3, 2, std::vector<uint8_t>(18, 200)};
    LauncherImage normal{3, 2, std::vector<uint8_t>(18, 100)};
    // Makes byte 0 equal in both pictures, so a blend at any level has to leave it at 200.
    normal.bytes[0] = 200; // where both agree, the normal byte stays
    LauncherImage window{3, 2, std::vector<uint8_t>(18, 0)};
    // The rectangle's far edges are included: one more row and one more byte.
    LauncherDrawButton(window, lit, normal, {0, 0, 1, 0}, 16);
    // Level 16 is half of 32, so 100 and 200 blend to 150. A width of 1 reaches bytes 0 to 3,
    // which is three for the pixel plus one, and a height of 0 still draws row 0. Byte 4 and the
    // second row, from byte 9, stay black.
    EXPECT_EQ(window.bytes[0], 200);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(window.bytes[i], 150) << i;
    EXPECT_EQ(window.bytes[4], 0);
    EXPECT_EQ(window.bytes[9], 0);
    LauncherDrawButton(window, lit, normal, {-5, -5, 100, 100}, 32); // clipped to the picture
    EXPECT_EQ(window.bytes, lit.bytes);
}

TEST(LauncherButtons, LightRisesAtOnceAndFadesInElevenTicks) {
    // The host only records calls, so no timer runs and the test calls Tick itself, one step at a
    // time.
    LauncherTestHost host;
    Launcher launcher(host, dusk::test::BinDir());
    std::string reason;
    ASSERT_TRUE(launcher.Start(&reason)) << reason;
    launcher.MouseMove(12, 31);
    EXPECT_EQ(launcher.Hovered(), 0);
    EXPECT_GT(host.timerStarts, 0);
    // Tick returns true when it changed a level. The first call takes button 0 from 0 to 32, and
    // the second finds nothing left to do.
    EXPECT_TRUE(launcher.Tick());
    EXPECT_EQ(launcher.Button(0)->Level(), 32);
    EXPECT_FALSE(launcher.Tick());
    // Straight onto the next button: it lights while the first one fades.
    launcher.MouseMove(12, 56 + 5);
    EXPECT_EQ(launcher.Hovered(), 1);
    std::vector<int32_t> fade;
    // The level drops by 3 a tick, and the step from 2 stops at 0 instead of going negative. That
    // last step still returns true, so the 0 is recorded before the loop ends.
    while (launcher.Tick())
        fade.push_back(launcher.Button(0)->Level());
    EXPECT_EQ(fade, (std::vector<int32_t>{29, 26, 23, 20, 17, 14, 11, 8, 5, 2, 0}));
    // Whether button 1 is enabled depends on the machine, so both outcomes are accepted: fully
    // lit, or dark throughout.
    EXPECT_EQ(launcher.Button(1)->Level(), launcher.Button(1)->Enabled() ? 32 : 0);
    // The window picture follows the levels.
    launcher.MouseMove(300, 300);
    // Lets the remaining fade run out, so that every button is at level 0 before the pictures are
    // compared.
    while (launcher.Tick()) {
    }
    EXPECT_EQ(launcher.Hovered(), -1);
    // Builds the resting picture from scratch, with each button drawn at level 0 over the plain
    // picture. Leftover light from the earlier steps would show up as a difference.
    LauncherImage expected = launcher.PlainPicture();
    for (int slot = 0; slot < Launcher::kButtonCount; ++slot)
        LauncherDrawButton(expected, launcher.LitPicture(), launcher.NormalPicture(),
                           launcher.Button(slot)->GetRect(), 0);
    EXPECT_EQ(launcher.WindowPicture().bytes, expected.bytes);
}

TEST(LauncherButtons, SlotsPositionsAndDisabledButtons) {
    LauncherTestHost host;
    Launcher launcher(host, dusk::test::BinDir());
    ASSERT_TRUE(launcher.Start(nullptr));
    for (int slot = 0; slot < 8; ++slot) {
        const LauncherRect& r = launcher.Button(slot)->GetRect();
        EXPECT_EQ(r.x, 11);
        EXPECT_EQ(r.y, 30 + 25 * slot);
        EXPECT_EQ(r.width, 128);
        EXPECT_EQ(r.height, 10);
    }
    EXPECT_EQ(launcher.Button(8)->GetRect().x, 10);
    EXPECT_EQ(launcher.Button(8)->GetRect().y, 253);
    EXPECT_EQ(launcher.Button(9)->GetRect().x, 480);
    // Slots run from 0 to 9, and a slot past the end gives a null pointer.
    EXPECT_EQ(launcher.Button(10), nullptr);
    // A disabled button neither lights nor acts, but hovering it makes the old one fade.
    LauncherButton& readme = *launcher.Button(2);
    // Disabled by hand, so the outcome does not depend on how Start left this button.
    readme.SetEnabled(false);
    launcher.MouseMove(12, 31);
    launcher.Tick();
    launcher.MouseMove(12, 81);
    EXPECT_EQ(launcher.Hovered(), 2);
    EXPECT_EQ(launcher.Button(0)->Step(), LauncherButton::kLeaveStep);
    EXPECT_EQ(readme.Step(), 0);
    // The click returns true even over a disabled button. The empty message list is what shows
    // that nothing was done.
    EXPECT_TRUE(launcher.LeftButtonDown());
    EXPECT_TRUE(host.messages.empty());
}

TEST(LauncherDeviceSettings, ListsStoresAndRefuses) {
    TempDir dir;
    const std::string registry = dir.File("registry.ini");
    // The variable is looked up at each Store, not once at construction: the same settings object
    // follows the later changes of this path.
    setenv("DUSK_REGISTRY", registry.c_str(), 1);
    LauncherDeviceSettings settings(FAKE_LIB_DIR);
    ASSERT_GE(settings.Devices().size(), 2u);
    EXPECT_EQ(settings.Devices()[0], "FakeVideo");
    EXPECT_EQ(settings.Modes(), (std::vector<std::string>{"WindowMode", "w640 h480 b16"}));
    using R = LauncherDeviceSettings::StoreResult;
    // Store takes an index into Modes(). With two modes, -1 and 2 are just outside the valid
    // range, and a refused store must not create the file either.
    EXPECT_EQ(settings.Store(-1), R::NothingSelected);
    EXPECT_EQ(settings.Store(2), R::NothingSelected);
    EXPECT_FALSE(std::filesystem::exists(registry));
    EXPECT_EQ(settings.Store(1), R::Stored);
    EXPECT_EQ(ReadFile(registry), "; DuskHall settings\n\n"
                                  "[HKEY_CURRENT_USER\\Software\\Brellum\\DuskHall]\n"
                                  "DefaultDevice=FakeVideo|w640 h480 b16\n");
    // A device without modes stores nothing (the second plug-in's "FakeVideo" comes first).
    EXPECT_EQ(settings.Devices()[2].compare(0, 8, "LongName"), 0);
    settings.ChooseDevice(2);
    EXPECT_TRUE(settings.Modes().empty());
    EXPECT_EQ(settings.Store(0), R::NothingSelected);
    // Choosing -1 clears the choice, so even mode 0 has nothing to refer to.
    settings.ChooseDevice(-1);
    EXPECT_EQ(settings.Store(0), R::NothingSelected);
    // A file in the way of the settings folder: not written, and said so.
    settings.ChooseDevice(0);
    WriteFile(dir.File("file"), "x");
    const std::string blocked = dir.File("file/registry.ini");
    setenv("DUSK_REGISTRY", blocked.c_str(), 1);
    EXPECT_EQ(settings.Store(0), R::NotWritten);
    // A folder where the file should be cannot be read as one.
    std::filesystem::create_directory(dir.File("folder"));
    const std::string folder = dir.File("folder");
    setenv("DUSK_REGISTRY", folder.c_str(), 1);
    EXPECT_EQ(settings.Store(0), R::NotWritten);
    // The variable belongs to the whole process, so it is removed before other tests run with a
    // path into this test's folder.
    unsetenv("DUSK_REGISTRY");
}

TEST(LauncherDeviceSettings, ModesAsShown) {
    EXPECT_EQ(LauncherShownMode("w640 h480 b16"), "640x480x16");
    EXPECT_EQ(LauncherShownMode("w800 h600 b32"), "800x600x32");
    EXPECT_EQ(LauncherShownMode("WindowMode"), "WindowMode");
    EXPECT_EQ(LauncherShownMode(""), "");
    // The list holds names that each end in a zero byte, one after the other, and an empty name
    // ends it. A null list counts as empty.
    EXPECT_EQ(LauncherSplitList("a\0bc\0", 8), (std::vector<std::string>{"a", "bc"}));
    EXPECT_TRUE(LauncherSplitList(nullptr).empty());
}

TEST(LauncherDeviceSettings, NoPlugInsGiveAnEmptyList) {
    TempDir dir;
    LauncherDeviceSettings settings(dir.Path().c_str());
    EXPECT_EQ(settings.LibraryCount(), 0);
    EXPECT_TRUE(settings.Devices().empty());
    EXPECT_EQ(settings.Store(0), LauncherDeviceSettings::StoreResult::NothingSelected);
}

TEST(LauncherDeviceSettings, NamesTooLongToReadBackAreRefusedWhole) {
    TempDir dir;
    const std::string registry = dir.File("registry.ini");
    setenv("DUSK_REGISTRY", registry.c_str(), 1);
    LauncherDeviceSettings settings(LONG_LIB_DIR);
    ASSERT_EQ(settings.Devices().size(), 2u);
    using R = LauncherDeviceSettings::StoreResult;
    settings.ChooseDevice(1);
    // A name that is too long is refused instead of being cut, and no file is left behind.
    EXPECT_EQ(settings.Store(0), R::TooLong);
    EXPECT_FALSE(std::filesystem::exists(registry));
    settings.ChooseDevice(0);
    EXPECT_EQ(settings.Store(0), R::Stored);
    // The longest case that still fits: 116 letters, the bar and the 10 letters of WindowMode make
    // a value of 127 characters, which must appear uncut.
    EXPECT_NE(ReadFile(registry).find("DefaultDevice=" + std::string(116, 'f') + "|WindowMode\n"),
              std::string::npos);
    unsetenv("DUSK_REGISTRY");
}
