// The real models of other tools, imported by pettool, posed and moving on the GL video device.
#include <gtest/gtest.h>

#include <SDL.h>

#include <fstream>
#include <memory>
#include <string>

#include "model/ZModel.h"
#include "platform/ZSdlWindow.h"
#include "plugin/video/ZD3DDevice.h"
#include "render/ZRenderer.h"
#include "render/ZView.h"
#include "tests/model/ImportedModels.h"
#include "tests/video/VideoPicture.h"

namespace {

using namespace dusk::test;

// A channel above this on the black background is the figure; a change above it is movement
// (GL pictures differ from run to run by a few steps of filtering and rounding).
constexpr int kTolerance = 24;

int LitPixels(const Picture& p) {
    int n = 0;
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x)
            n += !Near(p.At(x, y), 0, 0, 0, kTolerance);
    return n;
}

int ChangedPixels(const Picture& a, const Picture& b) {
    int n = 0;
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width; ++x) {
            const uint8_t* q = b.At(x, y);
            n += !Near(a.At(x, y), q[0], q[1], q[2], kTolerance);
        }
    return n;
}

// Draws the model framed by its posed bounds from one side; the picture read back.
Picture DrawFrom(ZModel& m, ZD3DDevice& device, float time, const char* motion, float side) {
    std::unique_ptr<ZView> view = RenderFramed(m, time, motion, side);
    Picture p;
    p.width = device.GetWidth();
    p.height = device.GetHeight();
    p.rgb.resize(size_t(p.width) * size_t(p.height) * 3);
    EXPECT_TRUE(device.ReadPicture(p.rgb.data()));
    view->EndFrame();
    return p;
}

// From the other side when the first shows little (a single-sided sheet seen from behind).
Picture Draw(ZModel& m, ZD3DDevice& device, float time, const char* motion,
             const std::string& png) {
    Picture p = DrawFrom(m, device, time, motion, 1);
    if (LitPixels(p) < 500)
        p = DrawFrom(m, device, time, motion, -1);
    SavePng(png, p);
    return p;
}

TEST(ImportedModelsGLOutsideData, PosedAndMovingOnTheGLDevice) {
    const std::string dir = TestData("models");
    if (!std::ifstream(dir + "/" + kImportedModelsMark))
        GTEST_SKIP() << MissingTestDataLine();
    SDL_Window* window = OpenTestWindow(320, 240);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    auto descriptor = std::make_unique<ZD3DDevice>("test renderer");
    std::unique_ptr<ZD3DDevice> device(
        static_cast<ZD3DDevice*>(descriptor->Create("WindowMode", ZWindowFromSdl(window))));
    ASSERT_NE(device, nullptr);
    TempDir out;
    for (const char* file : kImportedModels) {
        SCOPED_TRACE(file);
        const std::string pet = out.File(std::string(file) + ".pet");
        ASSERT_TRUE(ImportWithPettool(dir + "/" + file, pet));
        ZRenderer scene;
        scene.video = device.get();
        ZModel m(&scene);
        ASSERT_EQ(m.Load(pet.c_str()), 0) << m.LoadError();
        const char* motion = m.Timeline().motions.empty() ? nullptr : m.Timeline().motions[0]->name;
        const float end = motion ? m.Timeline().motions[0]->end : 0;
        const std::string base = PictureDir() + "/imported_gl_" + std::string(file);
        const Picture a = Draw(m, *device, 0, motion, base + "_0.png");
        const Picture b = Draw(m, *device, end * 0.3f, motion, base + "_1.png");
        EXPECT_GT(LitPixels(a), 300);
        EXPECT_GT(LitPixels(b), 300);
        // A motion of some length moves the figure (a one-frame take does not).
        if (motion && end > 0) {
            EXPECT_GT(ChangedPixels(a, b), 100);
        }
        scene.ReleaseAllTextures();
    }
    device.reset();
    descriptor.reset();
    CloseTestWindow(window);
}

} // namespace
