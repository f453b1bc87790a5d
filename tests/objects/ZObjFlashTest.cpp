// The flashlight in the demo school, drawn by the software rasteriser: the lit patch lands where
// the beam points and the lens flare shows only to a viewer looking into the beam.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "objects/ZObjFlash.h"
#include "plugin/software/ZSoftwareDevice.h"
#include "tests/objects/EffectScene.h"
#include "tests/objects/EffectTestObjects.h"
#include "tests/software/SoftwareTestUtil.h"
#include "tests/support/TestSupport.h"
#include "world/ZSaveText.h"

namespace dusk::test {
namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint16_t> pixels;
    // The device's 5-5-5 channels of a pixel.
    int Channel(int x, int y, int c) const {
        return (pixels[size_t(y * width + x)] >> (10 - 5 * c)) & 31;
    }
    int Luma(int x, int y) const {
        return 2 * Channel(x, y, 0) + 4 * Channel(x, y, 1) + Channel(x, y, 2);
    }
};

Picture Grab(ZSoftwareDevice& device, const std::string& name) {
    Picture p;
    p.width = device.BufferWidth();
    p.height = device.BufferHeight();
    p.pixels.assign(device.Pixels(), device.Pixels() + p.width * p.height);
    softtest::SavePng(PictureDir() + "/" + name + ".png", p.pixels.data(), p.width, p.height);
    return p;
}

TEST(ZObjFlash, TheBeamLaysItsPatchWhereItMeetsTheWorld) {
    ZSoftwareDevice device(640, 480);
    FlashScene s(&device);
    ASSERT_NE(s.scene.level, nullptr);
    s.flash->PlacePatch(s.holder->frame);
    // The centre ray and the six around it all meet the corridor's walls.
    ASSERT_EQ(s.flash->DecalCount(), ZObjFlash::kMaxDecals);
    const ZObjFlash::Decal& centre = s.flash->DecalAt(ZObjFlash::kMaxDecals - 1);
    EXPECT_NEAR(centre.centre[0], 0.3f, 0.05f) << "on the end wall, standing off it";
    EXPECT_NEAR(centre.centre[1], kLamp[1], 1e-3f);
    EXPECT_NEAR(centre.centre[2], kLamp[2], 1e-3f);
    EXPECT_NEAR(centre.halfSize, 100.0f * 0.25f, 0.5f) << "a quarter of the distance";
    for (const auto& corner : centre.corners)
        EXPECT_NEAR(corner[0], 0.3f, 0.05f) << "flat on the wall";
    for (int i = 0; i + 1 < s.flash->DecalCount(); ++i) {
        const ZObjFlash::Decal& d = s.flash->DecalAt(i);
        // Side rays leave the lamp at about 62 degrees: they meet the side walls, floor or
        // ceiling close by.
        EXPECT_LT(d.halfSize, centre.halfSize);
        EXPECT_LT(d.centre[0], kLamp[0]);
        EXPECT_GT(d.centre[0], 0.0f);
    }
}

TEST(ZObjFlash, ThePatchShowsInThePictureWhereTheBeamPoints) {
    ZSoftwareDevice device(640, 480);
    FlashScene s(&device);
    ASSERT_NE(s.scene.level, nullptr);
    const float eye[3] = {300, 40, 40}, ahead[3] = {-1, 0, 0};
    s.scene.Look(eye, ahead);
    struct Aim {
        const char* name;
        float along[3];
    } aims[] = {{"straight", {-1, 0, 0}}, {"left", {-1, 0, -0.25f}}, {"down", {-1, -0.2f, 0}}};
    // The first frame settles the level's lighting; the second is the picture without the light.
    s.scene.DrawFrame();
    s.scene.DrawFrame();
    const Picture off = Grab(device, "flash_off");
    s.flash->Message("켜기", "");
    for (const Aim& a : aims) {
        SCOPED_TRACE(a.name);
        s.Aim(kLamp, a.along);
        s.scene.DrawFrame();
        const Picture on = Grab(device, std::string("flash_on_") + a.name);
        ASSERT_GT(s.flash->DecalCount(), 0);
        const ZObjFlash::Decal& centre = s.flash->DecalAt(s.flash->DecalCount() - 1);
        float cx = 0, cy = 0;
        ASSERT_TRUE(s.scene.Project(centre.centre, cx, cy));
        // The patches' screen rectangles: outside them the picture is exactly the dark one.
        std::vector<std::array<float, 4>> rects;
        for (int i = 0; i < s.flash->DecalCount(); ++i) {
            std::array<float, 4> r = {1e9f, 1e9f, -1e9f, -1e9f};
            for (const auto& corner : s.flash->DecalAt(i).corners) {
                float x = 0, y = 0;
                if (!s.scene.Project(corner, x, y)) {
                    r = {-1e9f, -1e9f, 1e9f, 1e9f}; // reaches behind the eye: anywhere
                    break;
                }
                r = {std::min(r[0], x), std::min(r[1], y), std::max(r[2], x), std::max(r[3], y)};
            }
            rects.push_back(r);
        }
        auto covered = [&](int x, int y) {
            for (const auto& r : rects)
                if (x >= r[0] - 2 && x <= r[2] + 2 && y >= r[1] - 2 && y <= r[3] + 2)
                    return true;
            return false;
        };
        int brighter = 0;
        double sx = 0, sy = 0;
        for (int y = 0; y < on.height; ++y)
            for (int x = 0; x < on.width; ++x) {
                if (!covered(x, y)) {
                    ASSERT_EQ(on.pixels[size_t(y * on.width + x)],
                              off.pixels[size_t(y * on.width + x)])
                        << x << "," << y;
                    continue;
                }
                // Light only adds; the device's sum drops each channel's lowest bit.
                for (int c = 0; c < 3; ++c)
                    ASSERT_GE(on.Channel(x, y, c), off.Channel(x, y, c) - 1) << x << "," << y;
                if (on.Luma(x, y) > off.Luma(x, y) + 8) {
                    ++brighter;
                    sx += x;
                    sy += y;
                }
            }
        ASSERT_GT(brighter, 500);
        const int px = int(cx), py = int(cy);
        ASSERT_TRUE(px > 2 && px < on.width - 2 && py > 2 && py < on.height - 2);
        EXPECT_GT(on.Luma(px, py), off.Luma(px, py) + 20) << "lit where the beam points";
        // The lit pixels gather around the centre ray's spot (the side rays' patches lie
        // around it).
        EXPECT_NEAR(sx / brighter, cx, 60.0);
        EXPECT_NEAR(sy / brighter, cy, 60.0);
    }
    // Switched off, the picture is the dark one again, exactly.
    s.flash->Message("끄기", "");
    s.scene.DrawFrame();
    const Picture again = Grab(device, "flash_off_again");
    EXPECT_EQ(again.pixels, off.pixels);
}

TEST(ZObjFlash, TheLensFlareShowsOnlyToAViewerInTheBeam) {
    ZSoftwareDevice device(640, 480);
    FlashScene s(&device);
    ASSERT_NE(s.scene.level, nullptr);
    // The viewer stands at the end of the corridor facing the lamp, which points back at it.
    const float eye[3] = {20, 32, 40}, ahead[3] = {1, 0, 0};
    s.scene.Look(eye, ahead);
    s.scene.DrawFrame();
    s.scene.DrawFrame();
    const Picture dark = Grab(device, "flash_flare_off");
    s.flash->Message("켜기", "");
    struct Case {
        const char* name;
        float degrees; // the beam turned away from the viewer
        bool flare;
    } cases[] = {{"into_the_beam", 0, true},
                 {"eight_degrees", 8, true},
                 {"fifteen_degrees", 15, false},
                 {"away", 90, false}};
    float lx = 0, ly = 0;
    ASSERT_TRUE(s.scene.Project(kLamp, lx, ly));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float a = c.degrees * 3.14159265f / 180.0f;
        const float along[3] = {-std::cos(a), 0, std::sin(a)};
        s.Aim(kLamp, along);
        s.scene.DrawFrame();
        const Picture on = Grab(device, std::string("flash_flare_") + c.name);
        EXPECT_EQ(s.flash->FlareShown(), c.flare);
        // The flare's glow sits on the lamp: bright there only when it shows.
        int lit = 0;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                lit += on.Luma(int(lx) + dx, int(ly) + dy) >
                       dark.Luma(int(lx) + dx, int(ly) + dy) + 30;
        if (c.flare)
            EXPECT_GT(lit, 40);
        else
            EXPECT_EQ(lit, 0);
    }
    // A wall between the viewer and the lamp hides the flare: the viewer in classroom A.
    const float inRoom[3] = {100, 32, 200};
    const float towardLamp[3] = {0, 0, -1};
    s.scene.Look(inRoom, towardLamp);
    const float atViewer[3] = {0, 0, 1};
    s.Aim(kLamp, atViewer);
    s.scene.DrawFrame();
    Grab(device, "flash_flare_behind_wall");
    EXPECT_FALSE(s.flash->FlareShown());
}

TEST(ZObjFlash, SavesItselfAndItsSwitch) {
    ZWorld world;
    auto* flash = static_cast<ZObjFlash*>(ZObjFlash().Create("ignored"));
    world.AddObject(flash, true);
    auto saved = [&](const char* name) {
        char buffer[256];
        ZSaveText out(buffer, sizeof buffer);
        flash->Save(out, name);
        return std::string(out.Text());
    };
    EXPECT_EQ(saved("후라시"), "Create ZObjFlash \"\" as 후라시\n");
    flash->Message("켜기", "");
    EXPECT_TRUE(flash->On());
    EXPECT_EQ(saved("후라시"), "Create ZObjFlash \"\" as 후라시\nMessage 후라시 \"켜기\"\n");
    EXPECT_EQ(saved(nullptr), "Create ZObjFlash \"\"\n");
    flash->Message("끄기", "");
    EXPECT_FALSE(flash->On());
    flash->Message("흔들기", "1 2 3"); // other verbs change nothing
    EXPECT_FALSE(flash->On());
}

TEST(ZObjFlash, ADeletedHolderLeavesTheLightOnNothing) {
    ZSoftwareDevice device(640, 480);
    FlashScene s(&device);
    ASSERT_NE(s.scene.level, nullptr);
    const float eye[3] = {300, 40, 40}, ahead[3] = {-1, 0, 0};
    s.scene.Look(eye, ahead);
    s.flash->Message("켜기", "");
    s.scene.DrawFrame();
    EXPECT_GT(s.flash->DecalCount(), 0);
    s.scene.world.DeleteObject(s.holder, true);
    s.holder = nullptr;
    s.scene.DrawFrame();
    EXPECT_EQ(s.flash->Holder(), nullptr);
    EXPECT_EQ(s.flash->DecalCount(), 0);
    EXPECT_FALSE(s.flash->FlareShown());
    // A number that names nothing, or no number at all, is no holder either.
    for (const char* args : {"999999 손", "손", "", "-5 머리", "99999999999999999999 팔"}) {
        s.flash->Message("attached", args);
        s.scene.DrawFrame();
        EXPECT_EQ(s.flash->Holder(), nullptr) << args;
        EXPECT_EQ(s.flash->DecalCount(), 0) << args;
    }
}

} // namespace
} // namespace dusk::test
