// The GL device as the game and the launcher reach it: through the plug-in's enumerator.
#include <gtest/gtest.h>

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "devices/ZVideoDevice.h"
#include "platform/ZMessages.h"
#include "platform/ZSdlWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/video/VideoPicture.h"

using namespace dusk::test;

namespace {

using EnumVideo = ZVideoDevice* (*)(int32_t);

// The second build of these tests forces the multipass device through its setting.
#ifdef DUSK_TEST_FORCE_MULTIPASS
#define PLUGIN_SUITE VideoPluginMultipass
bool Multipass() {
    return true;
}
#else
#define PLUGIN_SUITE VideoPlugin
bool Multipass() {
    return false;
}
#endif

std::vector<std::string> Modes(ZVideoDevice* descriptor) {
    std::vector<std::string> out;
    for (const char* p = descriptor->GetModeList(); p && *p; p += std::strlen(p) + 1)
        out.emplace_back(p);
    return out;
}

// Loads the plug-in once per run; a multipass run asks for it through the environment first.
class Plugin {
  public:
    static Plugin& Get() {
        static Plugin plugin;
        return plugin;
    }
    EnumVideo enumerate = nullptr;
    // The first descriptor that is not the software rasteriser.
    ZVideoDevice* Hardware() {
        for (int32_t i = 0; enumerate && enumerate(i); ++i) {
            const char* name = enumerate(i)->GetName();
            if (name && std::strcmp(name, "SoftwareRenderer") != 0)
                return enumerate(i);
        }
        return nullptr;
    }

  private:
    Plugin() {
        if (Multipass())
            setenv("DUSK_GL_MULTIPASS", "1", 1);
        // As in the game, the video system is open before the plug-in lists its devices.
        OpenVideo();
        library = dlopen((BinDir() + "/libgrelmark.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library)
            enumerate = reinterpret_cast<EnumVideo>(dlsym(library, "ZEnumVideoDevices"));
    }
    // Kept loaded: its descriptors live as long as the run.
    void* library = nullptr;
};

TEST(PLUGIN_SUITE, ListsTheRendererWithItsModes) {
    ASSERT_NE(Plugin::Get().enumerate, nullptr) << dlerror();
    ZVideoDevice* gl = Plugin::Get().Hardware();
    ASSERT_NE(gl, nullptr);
    EXPECT_EQ(gl, Plugin::Get().enumerate(0)); // hardware first
    EXPECT_NE(std::string(gl->GetName()).find("llvmpipe"), std::string::npos) << gl->GetName();
    EXPECT_EQ(gl->GetMessageHook(), nullptr);
    std::vector<std::string> modes = Modes(gl);
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(modes[0], "WindowMode");
    // The test display is 1280 x 1024 at 24 bits; every size comes at three depths.
    for (const char* m : {"w1280 h1024 b16", "w1280 h1024 b24", "w1280 h1024 b32"})
        EXPECT_NE(std::find(modes.begin(), modes.end(), m), modes.end()) << m;
    EXPECT_EQ(Plugin::Get().enumerate(-1), nullptr);
    int32_t count = 0;
    while (Plugin::Get().enumerate(count))
        ++count;
    EXPECT_EQ(Plugin::Get().enumerate(count), nullptr);
}

TEST(PLUGIN_SUITE, RefusesUnknownModes) {
    ZVideoDevice* gl = Plugin::Get().Hardware();
    ASSERT_NE(gl, nullptr);
    SDL_Window* window = OpenTestWindow();
    ASSERT_NE(window, nullptr);
    for (const char* mode : {"w99999 h480 b16", "w640 h0 b16", "w640 h480 b12", "garbage", ""})
        EXPECT_EQ(gl->Create(mode, ZWindowFromSdl(window)), nullptr) << mode;
    EXPECT_EQ(gl->Create("WindowMode", nullptr), nullptr);
    CloseTestWindow(window);
    // A window made without GL cannot carry the device.
    SDL_Window* plain = SDL_CreateWindow("plain", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(gl->Create("WindowMode", ZWindowFromSdl(plain)), nullptr);
    SDL_DestroyWindow(plain);
}

// A light-mapped quad and a screenshot taken before the frame is finished: the single-pass device
// has the light map in already, the multipass device only after its light-map pass.
TEST(PLUGIN_SUITE, DrawsAndSavesAScreenshot) {
    ZVideoDevice* gl = Plugin::Get().Hardware();
    ASSERT_NE(gl, nullptr);
    SDL_Window* window = OpenTestWindow();
    ASSERT_NE(window, nullptr);
    ZVideoDevice* device = gl->Create("WindowMode", ZWindowFromSdl(window));
    ASSERT_NE(device, nullptr);
    ASSERT_NE(device->GetMessageHook(), nullptr);
    EXPECT_EQ(device->GetMessageHook()->OnMessage(ZMsg::ActivateApp, 1, 0), 1);
    EXPECT_EQ(device->GetWidth(), 640);
    EXPECT_EQ(device->GetHeight(), 480);
    TempDir dir;
    {
        TestImage wall(32, 32);
        wall.Fill(240, 240, 240);
        TestImage light(8, 8);
        light.Fill(128, 128, 128);
        const int32_t texture = MakeTexture(device, wall, 0);
        const int32_t lightMap = MakeTexture(device, light, ZTex::LightMap);
        ASSERT_EQ(texture, 64);
        ASSERT_EQ(lightMap, 1);
        TestScene scene(device, 640, 480);
        device->BeginFrame(0xFF000040, ZClear::All, 1.0f);
        scene.Draw();
        Quad q(270, 190, 370, 290, 0xFFFFFFFF, 0, 0, 1, 1, 0.1f);
        q.Draw(device, static_cast<uint32_t>(texture) | (1u << ZDraw::LightMapShift));
        const std::string midFrame = dir.File("during.bmp");
        EXPECT_EQ(device->Command(ZVideoCommand::Screenshot, 0,
                                  reinterpret_cast<intptr_t>(midFrame.c_str())),
                  1);
        device->EndFrame();
        const std::string after = dir.File("dusk000.bmp");
        EXPECT_EQ(device->Command(ZVideoCommand::Screenshot, 0,
                                  reinterpret_cast<intptr_t>(after.c_str())),
                  1);
        Picture p, d;
        ASSERT_TRUE(LoadBmp(after, p));
        ASSERT_TRUE(LoadBmp(midFrame, d));
        const std::string suffix = Multipass() ? "_multipass" : "";
        SavePng(PictureDir() + "/plugin_screenshot" + suffix + ".png", p);
        EXPECT_EQ(p.width, 640);
        EXPECT_EQ(p.height, 480);
        // 16-bit texels: 240 reads back as 247 red, 243 green; 128 as 132 red, 130 green. On screen
        // 247 x 132 / 255 = 128 and 243 x 130 / 255 = 124, brighter in the file by the gamma.
        auto gamma = [](double v) {
            return static_cast<int>(256.0 * std::pow(v / 256.0, 1 / 1.3));
        };
        EXPECT_NEAR(p.At(320, 240)[0], gamma(128), 3);
        EXPECT_NEAR(p.At(320, 240)[1], gamma(124), 3);
        const int during = d.At(320, 240)[0];
        if (Multipass())
            EXPECT_NEAR(during, gamma(247), 3) << "light map not yet multiplied in";
        else
            EXPECT_NEAR(during, gamma(128), 3);
        device->ReleaseTexture(texture);
        device->ReleaseTexture(lightMap);
    }
    delete device;
    CloseTestWindow(window);
}

TEST(PLUGIN_SUITE, DeviceOutlivingItsWindowIsDestroyedSafely) {
    ZVideoDevice* gl = Plugin::Get().Hardware();
    ASSERT_NE(gl, nullptr);
    SDL_Window* window = OpenTestWindow();
    ASSERT_NE(window, nullptr);
    ZVideoDevice* device = gl->Create("WindowMode", ZWindowFromSdl(window));
    ASSERT_NE(device, nullptr);
    device->BeginFrame(0, ZClear::All, 1.0f);
    device->EndFrame();
    // The application destroys its window before its devices.
    CloseTestWindow(window);
    delete device;
}

} // namespace
