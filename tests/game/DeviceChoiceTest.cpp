#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>

#include "devices/ZDeviceChoice.h"
#include "devices/ZDeviceManager.h"
#include "platform/ZRegistry.h"
#include "tests/support/TestSupport.h"

using namespace dusk::test;

namespace {

// The settings file of a scratch folder for the length of a test.
class ScopedRegistry {
  public:
    explicit ScopedRegistry(const std::string& path) {
        const char* old = std::getenv("DUSK_REGISTRY");
        hadOld = old != nullptr;
        if (old)
            previous = old;
        setenv("DUSK_REGISTRY", path.c_str(), 1);
    }
    ~ScopedRegistry() {
        if (hadOld)
            setenv("DUSK_REGISTRY", previous.c_str(), 1);
        else
            unsetenv("DUSK_REGISTRY");
    }

  private:
    bool hadOld = false;
    std::string previous;
};

TEST(DeviceChoice, ValueSplitsAtTheFirstBar) {
    ZDeviceChoice c;
    ASSERT_TRUE(ZSplitDeviceValue("SoftwareRenderer|w640 h480 b16", c));
    EXPECT_STREQ(c.device, "SoftwareRenderer");
    EXPECT_STREQ(c.mode, "w640 h480 b16");
    EXPECT_TRUE(c.selected);
    ASSERT_TRUE(ZSplitDeviceValue("OnlyName", c));
    EXPECT_STREQ(c.device, "OnlyName");
    EXPECT_STREQ(c.mode, "");
    ASSERT_TRUE(ZSplitDeviceValue("a|b|c", c));
    EXPECT_STREQ(c.device, "a");
    EXPECT_STREQ(c.mode, "b|c");
    EXPECT_FALSE(ZSplitDeviceValue(nullptr, c));
    EXPECT_FALSE(c.selected);
}

TEST(DeviceChoice, SettingsValueIsReadWholeOrNotAtAll) {
    TempDir dir;
    ScopedRegistry registry(dir.File("registry.ini"));
    ZDeviceChoice c;
    EXPECT_FALSE(ZReadDeviceChoice(c)); // no file, no value
    EXPECT_FALSE(c.selected);

    ASSERT_TRUE(ZRegistryWrite(ZRegistryRoot::CurrentUser, kGameRegistryKey, "DefaultDevice",
                               "SoftwareRenderer|WindowMode"));
    ASSERT_TRUE(ZReadDeviceChoice(c));
    EXPECT_STREQ(c.device, "SoftwareRenderer");
    EXPECT_STREQ(c.mode, "WindowMode");
    // Stored as one text line, without any terminator byte.
    const std::string file = ReadFile(dir.File("registry.ini"));
    EXPECT_NE(file.find("DefaultDevice=SoftwareRenderer|WindowMode\n"), std::string::npos);
    EXPECT_EQ(file.find('\0'), std::string::npos);

    // 127 bytes fit with the terminator; 128 do not and count as missing, never as a cut name.
    const std::string fits = "SoftwareRenderer|" + std::string(127 - 17, 'm');
    ASSERT_TRUE(ZRegistryWrite(ZRegistryRoot::CurrentUser, kGameRegistryKey, "DefaultDevice",
                               fits.c_str()));
    ASSERT_TRUE(ZReadDeviceChoice(c));
    EXPECT_EQ(std::strlen(c.mode), 110u);
    const std::string tooLong = fits + "m";
    ASSERT_TRUE(ZRegistryWrite(ZRegistryRoot::CurrentUser, kGameRegistryKey, "DefaultDevice",
                               tooLong.c_str()));
    EXPECT_FALSE(ZReadDeviceChoice(c));
    EXPECT_FALSE(c.selected);
}

// The GL driver that the plug-in's GL devices bring in keeps a few allocations for the life of the
// process; unloaded with the plug-in, they could no longer be told apart from our own leaks. The
// driver and the plug-in stay loaded for the whole run.
ZDeviceManager& Manager() {
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
    static ZDeviceManager* manager = new ZDeviceManager(BinDir().c_str());
    return *manager;
}

TEST(DeviceChoice, WrittenChoiceReadsBack) {
    TempDir dir;
    ScopedRegistry registry(dir.File("registry.ini"));
    ZDeviceChoice c;
    ASSERT_TRUE(ZWriteDeviceChoice("SoftwareRenderer", "w640 h480 b16"));
    ASSERT_TRUE(ZReadDeviceChoice(c));
    EXPECT_STREQ(c.device, "SoftwareRenderer");
    EXPECT_STREQ(c.mode, "w640 h480 b16");
    // Values the game could not read back as written are refused; the old one stays.
    EXPECT_FALSE(ZWriteDeviceChoice("Soft|ware", "WindowMode"));
    EXPECT_FALSE(ZWriteDeviceChoice("Software", "Window\nMode"));
    EXPECT_FALSE(ZWriteDeviceChoice("Software", std::string(120, 'm').c_str()));
    EXPECT_TRUE(ZWriteDeviceChoice("Software", std::string(118, 'm').c_str()));
    ASSERT_TRUE(ZReadDeviceChoice(c));
    EXPECT_EQ(std::strlen(c.mode), 118u);
}

TEST(DeviceChoice, WindowOnlyForAnOfferedWindowMode) {
    ZDeviceManager& manager = Manager();
    const char* first = manager.VideoDeviceNames();
    ASSERT_TRUE(first && *first) << "the plug-in offers no video device";
    const std::string firstName = first;
    const char* modes = manager.VideoModes(firstName.c_str());
    const std::string firstMode = modes ? modes : "";
    const bool firstWindowed = firstMode == "WindowMode";

    struct Case {
        const char* value; // null: no value stored
        const char* device;
        const char* mode;
        bool windowed;
        bool fallback;
    };
    const Case cases[] = {
        {"SoftwareRenderer|WindowMode", "SoftwareRenderer", "WindowMode", true, false},
        {"SoftwareRenderer|w640 h480 b16", "SoftwareRenderer", "w640 h480 b16", false, false},
        {"SoftwareRenderer|w800 h600 b16", firstName.c_str(), firstMode.c_str(), firstWindowed,
         true},
        {"softwarerenderer|WindowMode", firstName.c_str(), firstMode.c_str(), firstWindowed, true},
        {"NoSuchDevice|WindowMode", firstName.c_str(), firstMode.c_str(), firstWindowed, true},
        {"SoftwareRenderer", firstName.c_str(), firstMode.c_str(), firstWindowed, true},
        {nullptr, firstName.c_str(), firstMode.c_str(), firstWindowed, true},
    };
    for (const Case& k : cases) {
        ZDeviceChoice c;
        ZSplitDeviceValue(k.value, c);
        ZResolveDeviceChoice(manager, c);
        const char* label = k.value ? k.value : "(no value)";
        EXPECT_STREQ(c.device, k.device) << label;
        EXPECT_STREQ(c.mode, k.mode) << label;
        EXPECT_EQ(c.windowed, k.windowed) << label;
        EXPECT_EQ(c.fallback, k.fallback) << label;
    }
}

} // namespace
