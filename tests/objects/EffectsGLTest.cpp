// The effects through the GL video device, read back as pictures: the flashlight's patch lands
// where the software rasteriser puts it (within a tolerance), and the blob shadow, which the
// software rasteriser cannot draw, darkens the floor under its body.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "body/ZObjBody.h"
#include "objects/ZObjStaticBody.h"
#include "objects/ZObjWallPaper.h"
#include "platform/ZSdlWindow.h"
#include "plugin/software/ZSoftwareDevice.h"
#include "plugin/video/ZD3DDevice.h"
#include "render/ZBitmap.h"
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

TEST_F(EffectsGL, AWallpaperFadesOverThePicture) {
    EffectScene s(device.get());
    ASSERT_NE(s.level, nullptr);
    const float eye[3] = {48, 32, 40}, ahead[3] = {1, 0, 0};
    s.Look(eye, ahead);
    auto* paper =
        static_cast<ZObjWallPaper*>(ZObjWallPaper().Create("*image data/misc/wallpaper/night.bmp"));
    s.world.AddObject(paper, true);
    ASSERT_EQ(paper->TextureCount(), 4);
    Frame(s, "effects_gl_warm");
    // The world alone at this moment: the paper switched off for one frame.
    auto worldNow = [&](const char* name) {
        paper->Message("끄기", "");
        const Picture p = Frame(s, name);
        paper->Message("켜기", "");
        return p;
    };
    paper->Message("켜기", "");
    paper->Message("값지정", "알파 1");
    const Picture full = Frame(s, "effects_gl_wallpaper_full");
    paper->Message("값지정", "델타 -2");
    for (int i = 0; i < 60; ++i)
        s.world.Frame(1.0f / 60.0f, 0);
    EXPECT_NEAR(paper->Alpha(), 0.5f, 1e-3f);
    const Picture bare = worldNow("effects_gl_wallpaper_none");
    const Picture half = Frame(s, "effects_gl_wallpaper_half");
    // The whole picture at full: each quarter shows its quarter of the image (the moon in the
    // top right, the dark roof line along the bottom), whatever the world behind it.
    std::unique_ptr<ZBitmap> image = s.renderer.LoadImage("data/misc/wallpaper/night.bmp");
    ASSERT_NE(image, nullptr);
    int checked = 0;
    for (int y = 15; y < 480; y += 30)
        for (int x = 15; x < 640; x += 30) {
            const uint8_t* src =
                image->Row(y * image->Height() / 480) + 3 * (x * image->Width() / 640);
            const uint8_t* got = full.At(x, y);
            // Away from stars and window edges, where sampling may pick a neighbour.
            const int ix = x * image->Width() / 640, iy = y * image->Height() / 480;
            bool plain = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = std::clamp(ix + dx, 0, image->Width() - 1);
                    const int ny = std::clamp(iy + dy, 0, image->Height() - 1);
                    const uint8_t* n = image->Row(ny) + 3 * nx;
                    plain = plain && std::abs(src[0] - n[0]) + std::abs(src[1] - n[1]) +
                                             std::abs(src[2] - n[2]) <=
                                         12;
                }
            if (!plain)
                continue;
            EXPECT_TRUE(Near(got, src[2], src[1], src[0], 24)) << x << "," << y;
            ++checked;
        }
    EXPECT_GT(checked, 250);
    // Half way out: every pixel half way between the world and the image.
    int off = 0;
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 7)
            for (int c = 0; c < 3; ++c) {
                const int expected = (full.At(x, y)[c] + bare.At(x, y)[c]) / 2;
                off += std::abs(half.At(x, y)[c] - expected) > 12;
            }
    EXPECT_LT(off, 40);
    // Faded out, the world again, exactly.
    for (int i = 0; i < 90; ++i)
        s.world.Frame(1.0f / 60.0f, 0);
    EXPECT_EQ(paper->Alpha(), 0.0f);
    const Picture gone = Frame(s, "effects_gl_wallpaper_gone");
    EXPECT_EQ(MaxDifference(gone, worldNow("effects_gl_wallpaper_world")), 0);
}

TEST_F(EffectsGL, TheDeskLampsFlareShowsAndTurnGlowPutsItOut) {
    EffectScene s(device.get());
    ASSERT_NE(s.level, nullptr);
    std::unique_ptr<ZObjBase> prototype(new ZObjStaticBody);
    auto* desk =
        static_cast<ZObjBody*>(prototype->Create("*pet data/model/desk/desk.pet *pos 120 0.5 200"));
    ASSERT_NE(desk, nullptr);
    s.world.AddObject(desk, true);
    ASSERT_EQ(desk->FlareCount(), 1);
    // In classroom A, looking at the desk's lamp.
    const float eye[3] = {60, 36, 200}, ahead[3] = {1, 0, 0};
    s.Look(eye, ahead);
    auto run = [&](int updates) {
        Picture p;
        for (int i = 0; i < updates; ++i) {
            s.world.Frame(1.0f / 60.0f, 0);
            p = Frame(s, "effects_gl_lamp");
        }
        return p;
    };
    const Picture lit = run(10);
    SavePng(PictureDir() + "/effects_gl_lamp_on.png", lit);
    const ZBodyFlare& flare = desk->FlareAt(0);
    EXPECT_EQ(flare.intensity, 1.0f);
    float x = 0, y = 0;
    ASSERT_TRUE(s.Project(flare.position, x, y));
    const int on = Sum(lit, int(x), int(y));
    desk->Message("TurnGlow", "off 0");
    // The off colour is a dim glow: at once, without fading.
    const Picture dim = run(1);
    SavePng(PictureDir() + "/effects_gl_lamp_off.png", dim);
    EXPECT_LT(Sum(dim, int(x), int(y)), on);
    desk->Message("TurnGlow", "on 0");
    const Picture again = run(1);
    EXPECT_NEAR(Sum(again, int(x), int(y)), on, 30);
}

} // namespace
} // namespace dusk::test
