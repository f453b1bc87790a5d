// A real map drawn from its start position through the render scene and the software rasteriser.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "map/ZMapMakers.h"
#include "map/ZWorldMap.h"
#include "objects/ZObjSchool.h"
#include "plugin/software/ZSoftwareDevice.h"
#include "render/ZBitmap.h"
#include "render/ZRenderer.h"
#include "render/ZView.h"
#include "tests/map/MapFixture.h"
#include "tests/software/SoftwareTestUtil.h"

namespace {

using MapDrawOutsideData = dusk::test::OutsideData;

using dusk::test::PictureDir;
using dusk::test::ReadFile;
using dusk::test::RealMap;
using dusk::test::ScopedChdir;
using dusk::test::TempDir;
using dusk::test::TestData;
using dusk::test::WriteFile;

struct Frame {
    int lit = 0; // pixels that are not black
    int total = 0;
    int drawn = 0; // faces drawn
    bool ok = false;
};

// Loads a map into a render scene over a software device, puts the camera at the player's eye
// looking along yaw, and draws one frame.
Frame DrawFrom(const char* name, float yaw, const char* wad, const std::string& png,
               int drawMode = 0, int32_t dynamicRadius = 0) {
    TempDir dir;
    ScopedChdir here(dir.Path());
    WriteFile("data/test/quake.pal", ReadFile(TestData("maps/quake.pal")));
    ZSoftwareDevice device(640, 480);
    ZRenderer renderer;
    ZInstallMapMakers(renderer);
    renderer.video = &device;
    if (wad)
        renderer.LoadArchive(TestData(std::string("maps/") + wad).c_str());
    std::unique_ptr<ZWorldMap> map(renderer.LoadWorld(RealMap(name).c_str()));
    Frame f;
    if (!map)
        return f;
    map->SetGamma(1.5f);
    map->SetDrawMode(drawMode);
    std::unique_ptr<ZView> view(renderer.CreateView("perspective"));
    view->SetFov(60.0f * 364.0889f);
    view->SetDepthRange(3.2f, 2560.0f);
    const float* s = map->StartPosition();
    float eye[3] = {s[0], s[1] + 22.0f, s[2]};
    float forward[3] = {std::sin(yaw), 0.0f, std::cos(yaw)};
    float right[3] = {forward[2], 0.0f, -forward[0]};
    float up[3] = {0.0f, 1.0f, 0.0f};
    view->SetCamera(right, up, forward, eye);
    if (dynamicRadius > 0) {
        // A first frame settles the light groups; the light comes after it.
        view->BeginFrame(0);
        map->Draw(view.get());
        const float at[3] = {eye[0] + 40 * forward[0], eye[1], eye[2] + 40 * forward[2]};
        map->AddDynamicLight(at, 0x0060A0FF, dynamicRadius);
        map->UpdateDynamicLights();
    }
    view->BeginFrame(0);
    f.ok = map->Draw(view.get());
    view->EndFrame();
    f.drawn = map->FacesDrawn();
    const uint16_t* p = device.Pixels();
    f.total = device.BufferWidth() * device.BufferHeight();
    for (int i = 0; i < f.total; ++i)
        f.lit += p[i] != 0;
    softtest::SavePng(png, p, device.BufferWidth(), device.BufferHeight());
    renderer.ReleaseAllTextures();
    return f;
}

TEST_F(MapDrawOutsideData, RealMapsShowTheRoomAroundTheStart) {
    struct Case {
        const char* map;
        const char* wad;
        float yaw;
        std::string picture;
        int litPercent; // of the screen not black with light maps
    } cases[] = {
        {"bsp29/lqdm2", nullptr, 0.0f, PictureDir() + "/map_lqdm2", 40},
        {"bsp29/lqdm2", nullptr, 3.14159f, PictureDir() + "/map_lqdm2_back", 30},
        {"bsp30/lqdm2_hl", "bsp30/lqdm2_hl.wad", 1.5708f, PictureDir() + "/map_lqdm2_hl", 30},
        // Lit so faintly (through the GL device every channel averages 1.5 of 255) that the
        // 16-bit picture is black but for a few pixels; with light-map pages squeezed to 128
        // rows it showed a strip of light taken from the face beside it.
        {"bsp30/hl_basic", "bsp30/deprecated/hlwad.wad", 0.0f, PictureDir() + "/map_hl_basic", 0},
    };
    for (const Case& c : cases) {
        // Textures alone: the room's faces cover the whole screen.
        Frame plain = DrawFrom(c.map, c.yaw, c.wad, std::string(c.picture) + "_textures.png", 1);
        ASSERT_TRUE(plain.ok) << c.map;
        EXPECT_GT(plain.drawn, 3) << c.map;
        EXPECT_GT(plain.lit, plain.total * 97 / 100) << c.map << ": no holes in the room";
        // Textures times light maps: darker, but the lit parts show.
        Frame lit = DrawFrom(c.map, c.yaw, c.wad, std::string(c.picture) + ".png", 0);
        ASSERT_TRUE(lit.ok);
        EXPECT_GT(lit.lit, lit.total * c.litPercent / 100) << c.map;
        EXPECT_LT(lit.lit, plain.lit + 1);
    }
}

TEST_F(MapDrawOutsideData, AVersion30MapBringsTheArchivesItNames) {
    ZSoftwareDevice device(64, 64);
    ZRenderer renderer;
    ZInstallMapMakers(renderer);
    renderer.video = &device;
    std::unique_ptr<ZWorldMap> map(renderer.LoadWorld(RealMap("bsp30/lqdm2_hl").c_str()));
    ASSERT_NE(map, nullptr);
    int textured = 0, named = 0;
    for (const ZMapTexture& t : map->Textures()) {
        named += t.name[0] != 0 && t.kind != kTextureSky;
        textured += t.handle != 0;
    }
    // Every texture but the tool textures the compiler names without pixels is found.
    EXPECT_GT(textured, named / 2) << textured << " of " << named;
}

TEST_F(MapDrawOutsideData, ADynamicLightBrightensTheRoom) {
    Frame plain = DrawFrom("bsp29/lqdm2", 0.0f, nullptr, PictureDir() + "/map_lqdm2_nolight.png");
    Frame lit =
        DrawFrom("bsp29/lqdm2", 0.0f, nullptr, PictureDir() + "/map_lqdm2_dynamic.png", 0, 400);
    ASSERT_TRUE(lit.ok);
    EXPECT_GT(lit.lit, plain.lit + plain.total / 20);
}

TEST_F(MapDrawOutsideData, TheLevelObjectAnswersForItsMap) {
    // The level object answers for the map.
    TempDir dir;
    ScopedChdir here(dir.Path());
    ZObjSchool prototype;
    std::string args = "*map " + RealMap("bsp29/lqdm2");
    std::unique_ptr<ZObjBase> level(prototype.Create(args.c_str()));
    ASSERT_NE(level, nullptr);
    auto* school = static_cast<ZObjSchool*>(level.get());
    EXPECT_EQ(school->Flags(), ZObjSchool::kLevelFlags);
    EXPECT_GE(school->AreaAt(school->StartPosition()), 1);
    const float outside[3] = {30000, 30000, 30000};
    EXPECT_EQ(school->AreaAt(outside), -1);
    EXPECT_EQ(ZObjSchool::HullForRadius(6), 1);
    EXPECT_EQ(ZObjSchool::HullForRadius(0), -1);
    // Thunder of 2 s starts at 255 and is gone after 2 s.
    school->Message("천둥", "2");
    EXPECT_EQ(school->ThunderLevel(), 255.0f);
    school->Update(1.0f);
    EXPECT_NEAR(school->ThunderLevel(), 127.0f, 1.0f);
    school->Update(1.0f);
    EXPECT_EQ(school->ThunderLevel(), 0.0f);
    EXPECT_EQ(prototype.Create("*map missing.bsp"), nullptr);
}

} // namespace
