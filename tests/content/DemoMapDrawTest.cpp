// The demo map drawn by the engine: the render scene loads it with its texture archive and draws
// the player's views through the software rasteriser.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "map/ZMapMakers.h"
#include "map/ZWorldMap.h"
#include "plugin/software/ZSoftwareDevice.h"
#include "render/ZRenderer.h"
#include "render/ZView.h"
#include "tests/content/RgbPicture.h"
#include "tests/software/SoftwareTestUtil.h"

namespace {

using dusk::test::ContentPictureDir;

struct Frame {
    bool ok = false;
    int drawn = 0;
    int lit = 0, total = 0;
    int64_t brightness = 0; // sum of the colour channels
};

// Draws one frame from eye (file coordinates, z up) along yaw (0 = the file's +x, turning
// towards +y) and saves it.
Frame DrawFrom(const float* fileEye, float yawDegrees, int drawMode, const std::string& png,
               const char* groupOn = nullptr) {
    ZSoftwareDevice device(640, 480);
    ZRenderer renderer;
    ZInstallMapMakers(renderer);
    renderer.video = &device;
    renderer.LoadArchive("data/map/texture/duskhall.wad");
    std::unique_ptr<ZWorldMap> map(renderer.LoadWorld("data/map/school.bsp"));
    Frame f;
    if (!map)
        return f;
    map->SetGamma(1.5f);
    map->SetDrawMode(drawMode);
    if (groupOn)
        map->SetLightGroup(groupOn, 1);
    std::unique_ptr<ZView> view(renderer.CreateView("perspective"));
    view->SetFov(70.0f * 364.0889f);
    view->SetDepthRange(3.2f, 2560.0f);
    // Engine axes: x, y up, z = the file's y.
    const float yaw = yawDegrees * 3.14159265f / 180.0f;
    float eye[3] = {fileEye[0], fileEye[2], fileEye[1]};
    float forward[3] = {std::cos(yaw), 0.0f, std::sin(yaw)};
    float right[3] = {forward[2], 0.0f, -forward[0]};
    float up[3] = {0.0f, 1.0f, 0.0f};
    view->SetCamera(right, up, forward, eye);
    view->BeginFrame(0);
    f.ok = map->Draw(view.get());
    view->EndFrame();
    f.drawn = map->FacesDrawn();
    const uint16_t* p = device.Pixels();
    f.total = device.BufferWidth() * device.BufferHeight();
    for (int i = 0; i < f.total; ++i) {
        f.lit += p[i] != 0;
        f.brightness += (p[i] >> 11) + ((p[i] >> 5) & 63) / 2 + (p[i] & 31);
    }
    softtest::SavePng(png, p, device.BufferWidth(), device.BufferHeight());
    renderer.ReleaseAllTextures();
    return f;
}

TEST(DemoMapDrawTest, ThePlayersViewsAreClosedAndLit) {
    struct Shot {
        const char* name;
        float eye[3];
        float yaw;
    } shots[] = {
        {"start", {48, 40, 32}, 0},
        {"door_a", {300, 30, 32}, 120},
        {"classroom_a", {160, 120, 32}, 90},
    };
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.name);
        const std::string base = ContentPictureDir() + "/demo_map_draw_" + s.name;
        // Textures alone: the faces close the room around the eye.
        Frame plain = DrawFrom(s.eye, s.yaw, 1, base + "_textures.png");
        ASSERT_TRUE(plain.ok);
        EXPECT_GT(plain.drawn, 5);
        EXPECT_GT(plain.lit, plain.total * 99 / 100);
        // With light maps: darker at night, but still mostly visible.
        Frame lit = DrawFrom(s.eye, s.yaw, 0, base + ".png");
        ASSERT_TRUE(lit.ok);
        EXPECT_GT(lit.lit, lit.total * 80 / 100);
    }
}

// Classroom B's desk lamp has a light style of its own: switching its group on brightens the room.
TEST(DemoMapDrawTest, SwitchingTheDeskLampOnLightsClassroomB) {
    const float eye[3] = {480, 110, 36};
    const std::string base = ContentPictureDir() + "/demo_map_draw_classroom_b";
    Frame off = DrawFrom(eye, 60, 0, base + ".png");
    Frame on = DrawFrom(eye, 60, 0, base + "_lamp.png", "lamp_b");
    ASSERT_TRUE(off.ok && on.ok);
    EXPECT_GT(on.brightness, off.brightness * 11 / 10);
}

} // namespace
