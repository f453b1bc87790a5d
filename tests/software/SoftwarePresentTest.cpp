// The software devices made through the plug-in and shown in a real window: the picture must
// land unscaled in the window's top-left corner.
#include <SDL.h>
#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string>

#include "devices/ZDevice.h"
#include "foundation/ZText.h"
#include "platform/ZMessages.h"
#include "platform/ZSdlWindow.h"
#include "plugin/software/ZPixelLayout.h"
#include "tests/software/SoftwareReadBack.h"
#include "tests/software/SoftwareTestUtil.h"
#include "tests/support/TestSupport.h"

using softtest::Image;
using softtest::Polygon;
using softtest::Vertex;

namespace {

// What the plug-in's colour buffer shows for an 8-bit colour: cut to 5 bits, widened again.
uint32_t Shown(uint32_t r, uint32_t g, uint32_t b) {
    const ZPixelLayout layout;
    uint16_t p = layout.FromRgb(r, g, b);
    return (layout.Wide(p, 0) << 16) | (layout.Wide(p, 1) << 8) | layout.Wide(p, 2);
}

class SoftwarePresent : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("software", 0, 0, 640, 480, SDL_WINDOW_OPENGL);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        library = dlopen((dusk::test::BinDir() + "/libgrelmark.so").c_str(), RTLD_NOW);
        ASSERT_NE(library, nullptr) << dlerror();
        auto enumerate = reinterpret_cast<ZEnumVideoDevicesFn>(dlsym(library, "ZEnumVideoDevices"));
        ASSERT_NE(enumerate, nullptr);
        for (int i = 0; ZVideoDevice* d = enumerate(i); ++i)
            if (d->GetName() && ZEqualsNoCase(d->GetName(), "SoftwareRenderer"))
                descriptor = d;
        ASSERT_NE(descriptor, nullptr);
        Pump();
    }
    void TearDown() override {
        // Devices go before the library that made them.
        delete device;
        device = nullptr;
        if (library)
            dlclose(library);
        if (window)
            SDL_DestroyWindow(window);
        // SDL stays initialised: shutting it down unloads the display drivers, whose one-time
        // allocations would then show up as leaks of an unknown library.
    }
    void Pump() {
        SDL_Event e;
        for (int i = 0; i < 20; ++i) {
            while (SDL_PollEvent(&e)) {
            }
            SDL_Delay(5);
        }
    }

    std::vector<uint32_t> ReadBack(int& width, int& height) {
        return softtest::ReadWindow(window, width, height);
    }

    // Draws the test picture: the texture 1:1 at the top-left, a green block at the bottom right
    // of the device's picture.
    void DrawPicture(ZVideoDevice* target, int32_t texture) {
        const float right = static_cast<float>(target->GetWidth());
        const float bottom = static_cast<float>(target->GetHeight());
        target->BeginFrame(0, ZClear::All, 1.0f);
        Polygon quad{Vertex(0, 0, 0.5f, 0, 0, 0), Vertex(127, 0, 0.5f, 0, 1, 0),
                     Vertex(127, 127, 0.5f, 0, 1, 1), Vertex(0, 127, 0.5f, 0, 0, 1)};
        target->DrawPolygon(quad.List(), static_cast<uint32_t>(texture), quad.Count());
        Polygon block{Vertex(right - 39, bottom - 29, 0.5f, 0xFF00FF00),
                      Vertex(right, bottom - 29, 0.5f, 0xFF00FF00),
                      Vertex(right, bottom, 0.5f, 0xFF00FF00),
                      Vertex(right - 39, bottom, 0.5f, 0xFF00FF00)};
        target->DrawPolygon(block.List(), 0, block.Count());
        target->EndFrame();
    }

    int32_t UploadPattern(ZVideoDevice* target) {
        Image image(128, 128, 24);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                image.SetRgb(x, y, static_cast<uint8_t>(x * 2), static_cast<uint8_t>(y * 2), 200);
        int32_t handle = target->CreateTexture(image.Header(), 0);
        target->UploadTexture(handle, image.Header(), image.pixels.data(), 0);
        return handle;
    }

    // Checks the picture of a device of pictureWidth x pictureHeight in a window readback.
    void ExpectPictureAtTopLeft(const std::vector<uint32_t>& shown, int width, int height,
                                int pictureWidth, int pictureHeight) {
        ASSERT_GE(width, pictureWidth + 1);
        ASSERT_GE(height, pictureHeight + 1);
        int wrong = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                wrong += shown[y * width + x] != Shown(x * 2, y * 2, 200);
        EXPECT_EQ(wrong, 0);
        const uint32_t green = Shown(0, 255, 0);
        const int right = pictureWidth - 1, bottom = pictureHeight - 1;
        EXPECT_EQ(shown[bottom * width + right], green);
        EXPECT_EQ(shown[(bottom - 29) * width + right - 39], green);
        EXPECT_EQ(shown[(bottom - 30) * width + right - 39], 0u);
        EXPECT_EQ(shown[(bottom - 29) * width + right - 40], 0u);
        // Nothing is drawn past the picture: it is not stretched over the client area.
        EXPECT_NE(shown[bottom * width + right + 1], green);
        EXPECT_NE(shown[(bottom + 1) * width + right], green);
        // Outside the picture the window is black.
        int lit = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                lit += (x >= pictureWidth || y >= pictureHeight) && shown[y * width + x] != 0;
        EXPECT_EQ(lit, 0);
    }

    SDL_Window* window = nullptr;
    void* library = nullptr;
    ZVideoDevice* descriptor = nullptr;
    ZVideoDevice* device = nullptr;
};

TEST_F(SoftwarePresent, TheWindowDeviceShowsHalfTheClientUnscaledAtTheTopLeft) {
    device = descriptor->Create("windowmode", ZWindowFromSdl(window));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetWidth(), 319);
    EXPECT_EQ(device->GetHeight(), 239);
    ZMessageHook* hook = device->GetMessageHook();
    ASSERT_NE(hook, nullptr);
    EXPECT_EQ(hook->OnMessage(ZMsg::ActivateApp, 1, 0), 1);

    DrawPicture(device, UploadPattern(device));
    Pump();
    int width = 0, height = 0;
    std::vector<uint32_t> shown = ReadBack(width, height);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    ExpectPictureAtTopLeft(shown, width, height, 320, 240);

    std::vector<uint16_t> saved(shown.size());
    for (size_t i = 0; i < shown.size(); ++i)
        saved[i] = ZPixelLayout().FromArgb(shown[i]);
    softtest::SavePng("/tmp/software_window.png", saved.data(), width, height);

    // A resized window: the next frames are half the new client size.
    SDL_SetWindowSize(window, 400, 300);
    Pump();
    EXPECT_EQ(hook->OnMessage(ZMsg::Size, ZMsg::SizeRestored, ZMsg::PackXY(400, 300)), 1);
    EXPECT_EQ(device->GetWidth(), 199);
    EXPECT_EQ(device->GetHeight(), 149);
    DrawPicture(device, 64);
    Pump();
    shown = ReadBack(width, height);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(width, 400);
    ExpectPictureAtTopLeft(shown, width, height, 200, 150);
}

TEST_F(SoftwarePresent, TheFullScreenDeviceTakesTheScreenAndGivesItBack) {
    device = descriptor->Create("w640 h480 b16", ZWindowFromSdl(window));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetWidth(), 639);
    EXPECT_EQ(device->GetHeight(), 479);
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN, 0u);
    Pump(); // the switch to full screen resizes the window and its surface
    DrawPicture(device, UploadPattern(device));
    Pump();
    // Without a window manager the display server never resizes the window, so the picture is
    // checked in the window's surface rather than read back from the server.
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    ASSERT_NE(surface, nullptr);
    ASSERT_GE(surface->w, 640);
    ASSERT_GE(surface->h, 480);
    auto at = [&](int x, int y) {
        Uint8 r, g, b;
        const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
        Uint32 p = 0;
        std::memcpy(&p, row + x * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
        SDL_GetRGB(p, surface->format, &r, &g, &b);
        return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
    };
    int wrong = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            wrong += at(x, y) != Shown(x * 2, y * 2, 200);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(at(639, 479), Shown(0, 255, 0));
    EXPECT_EQ(at(600, 450), Shown(0, 255, 0));
    EXPECT_EQ(at(599, 450), 0u);
    EXPECT_EQ(at(600, 449), 0u);
    delete device;
    device = nullptr;
    Pump();
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN, 0u);
}

} // namespace

namespace {

TEST_F(SoftwarePresent, AFullScreenDeviceOutlivingItsWindowLeavesItAlone) {
    // The application destroys its window before it destroys its devices.
    device = descriptor->Create("w640 h480 b16", ZWindowFromSdl(window));
    ASSERT_NE(device, nullptr);
    Pump();
    SDL_DestroyWindow(window);
    window = nullptr;
    delete device;
    device = nullptr;
}

} // namespace
