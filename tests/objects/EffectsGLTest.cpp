// The effects through the GL video device, read back as pictures: the flashlight's patch lands
// where the software rasteriser puts it (within a tolerance), and the blob shadow, which the
// software rasteriser cannot draw, darkens the floor under its body.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <memory>
#include <string>

#include "body/ZObjBody.h"
#include "platform/ZSdlWindow.h"
#include "plugin/software/ZSoftwareDevice.h"
#include "plugin/video/ZD3DDevice.h"
#include "tests/objects/EffectScene.h"
#include "tests/video/VideoPicture.h"

namespace dusk::test {
namespace {

class EffectsGL : public ::testing::Test {
  protected:
    void SetUp() override {
        window = OpenTestWindow();
        ASSERT_NE(window, nullptr) << SDL_GetError();
        descriptor = std::make_unique<ZD3DDevice>("test renderer");
        device.reset(
            static_cast<ZD3DDevice*>(descriptor->Create("WindowMode", ZWindowFromSdl(window))));
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override {
        device.reset();
        descriptor.reset();
        CloseTestWindow(window);
    }
    // One frame of the scene, read back before it is presented.
    Picture Frame(EffectScene& scene, const std::string& name) {
        scene.view->BeginFrame(0);
        scene.world.DrawAll(scene.view.get());
        scene.view->Flush();
        Picture p;
        p.width = device->GetWidth();
        p.height = device->GetHeight();
        p.rgb.resize(size_t(p.width) * size_t(p.height) * 3);
        EXPECT_TRUE(device->ReadPicture(p.rgb.data()));
        scene.view->EndFrame();
        SavePng(PictureDir() + "/" + name + ".png", p);
        return p;
    }
    static int Sum(const Picture& p, int x, int y) {
        const uint8_t* c = p.At(x, y);
        return c[0] + c[1] + c[2];
    }
    // The centre of the pixels brighter in on than in off, and their count.
    static int Brightened(const Picture& on, const Picture& off, double& cx, double& cy) {
        int n = 0;
        cx = cy = 0;
        for (int y = 0; y < on.height; ++y)
            for (int x = 0; x < on.width; ++x)
                if (Sum(on, x, y) > Sum(off, x, y) + 60) {
                    ++n;
                    cx += x;
                    cy += y;
                }
        if (n) {
            cx /= n;
            cy /= n;
        }
        return n;
    }

    SDL_Window* window = nullptr;
    std::unique_ptr<ZD3DDevice> descriptor;
    std::unique_ptr<ZD3DDevice> device;
};

TEST_F(EffectsGL, ThePatchLandsWhereTheSoftwareRasteriserPutsIt) {
    const float eye[3] = {300, 40, 40}, ahead[3] = {-1, 0, 0};
    double glX = 0, glY = 0;
    int glCount = 0;
    float spotX = 0, spotY = 0;
    {
        FlashScene s(device.get());
        ASSERT_NE(s.scene.level, nullptr);
        s.scene.Look(eye, ahead);
        Frame(s.scene, "effects_gl_warm");
        const Picture off = Frame(s.scene, "effects_gl_flash_off");
        s.flash->Message("켜기", "");
        const Picture on = Frame(s.scene, "effects_gl_flash_on");
        glCount = Brightened(on, off, glX, glY);
        ASSERT_GT(s.flash->DecalCount(), 0);
        ASSERT_TRUE(
            s.scene.Project(s.flash->DecalAt(s.flash->DecalCount() - 1).centre, spotX, spotY));
        EXPECT_GT(Sum(on, int(spotX), int(spotY)), Sum(off, int(spotX), int(spotY)) + 100)
            << "lit where the beam points";
    }
    ZSoftwareDevice software(640, 480);
    double softX = 0, softY = 0;
    int softCount = 0;
    {
        FlashScene s(&software);
        s.scene.Look(eye, ahead);
        s.scene.DrawFrame();
        s.scene.DrawFrame();
        Picture off, on;
        auto grab = [&](Picture& p) {
            p.width = 640;
            p.height = 480;
            p.rgb.resize(640 * 480 * 3);
            for (size_t i = 0; i < size_t(640 * 480); ++i) {
                const uint32_t c = software.Pixels()[i];
                const uint32_t ch[3] = {(c >> 10) & 31, (c >> 5) & 31, c & 31};
                for (int k = 0; k < 3; ++k)
                    p.rgb[i * 3 + k] = uint8_t(ch[k] << 3 | ch[k] >> 2);
            }
        };
        grab(off);
        s.flash->Message("켜기", "");
        s.scene.DrawFrame();
        grab(on);
        softCount = Brightened(on, off, softX, softY);
    }
    ASSERT_GT(glCount, 500);
    ASSERT_GT(softCount, 500);
    // The same patch: its centre within a few pixels, its size within a third.
    EXPECT_NEAR(glX, softX, 12.0);
    EXPECT_NEAR(glY, softY, 12.0);
    EXPECT_NEAR(double(glCount) / softCount, 1.0, 0.35);
    EXPECT_NEAR(glX, spotX, 60.0);
}

TEST_F(EffectsGL, TheBlobShadowDarkensTheFloorUnderItsBody) {
    EffectScene s(device.get());
    ASSERT_NE(s.level, nullptr);
    // Looking down the corridor and at the floor where the body stands.
    const float eye[3] = {60, 40, 40};
    const float right[3] = {0, 0, -1}, up[3] = {0.5f, 0.866f, 0}, forward[3] = {0.866f, -0.5f, 0};
    s.view->SetCamera(right, up, forward, eye);
    auto* body = new ZObjBody;
    s.world.AddObject(body, true);
    body->SetFlags(kFlagDrawMain | kFlagDrawUnculled, 1);
    const float at[3] = {110, 0.5f, 40};
    body->SetBodyPosition(at);
    Frame(s, "effects_gl_warm");
    const Picture bare = Frame(s, "effects_gl_no_shadow");
    const float box[6] = {-8, 0.32f, -8, 8, 40, 8};
    body->SetShadow(1, box);
    const Picture shaded = Frame(s, "effects_gl_shadow");
    ASSERT_NE(body->Shadow(), nullptr);
    ASSERT_TRUE(body->Shadow()->HasFloor());
    EXPECT_NEAR(body->Shadow()->FloorHeight(), 0.0f, 0.05f);
    float x = 0, y = 0;
    ASSERT_TRUE(s.Project(at, x, y));
    // Darker under the body, never brighter anywhere.
    EXPECT_LT(Sum(shaded, int(x), int(y)), Sum(bare, int(x), int(y)) * 3 / 4);
    int darker = 0;
    for (int py = 0; py < bare.height; ++py)
        for (int px = 0; px < bare.width; ++px) {
            EXPECT_LE(Sum(shaded, px, py), Sum(bare, px, py) + 6) << px << "," << py;
            darker += Sum(shaded, px, py) + 12 < Sum(bare, px, py);
        }
    EXPECT_GT(darker, 200);
    // Out of the map there is no floor and no shadow.
    const float outside[3] = {-500, 0, -500};
    body->SetBodyPosition(outside);
    Frame(s, "effects_gl_shadow_gone");
    EXPECT_FALSE(body->Shadow()->HasFloor());
}

} // namespace
} // namespace dusk::test
