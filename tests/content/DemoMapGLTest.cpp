// The demo map drawn by the render scene through the GL video device, read back as a picture.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <memory>
#include <string>

#include "map/ZMapMakers.h"
#include "map/ZWorldMap.h"
#include "platform/ZSdlWindow.h"
#include "plugin/video/ZD3DDevice.h"
#include "render/ZRenderer.h"
#include "render/ZView.h"
#include "tests/video/VideoPicture.h"

namespace {

using namespace dusk::test;

struct Shot {
    const char* name;
    float eye[3]; // file coordinates, z up
    float yaw;    // degrees, 0 = the file's +x
    const char* groupOn;
};

class DemoMapGL : public ::testing::Test {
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

    // Draws one view and returns the picture; the share of pixels that are not black goes to lit.
    Picture Draw(const Shot& shot, double& lit) {
        ZRenderer renderer;
        ZInstallMapMakers(renderer);
        renderer.video = device.get();
        renderer.LoadArchive("data/map/texture/duskhall.wad");
        std::unique_ptr<ZWorldMap> map(renderer.LoadWorld("data/map/school.bsp"));
        Picture p;
        EXPECT_NE(map, nullptr);
        if (!map)
            return p;
        map->SetGamma(1.5f);
        if (shot.groupOn)
            map->SetLightGroup(shot.groupOn, 1);
        std::unique_ptr<ZView> view(renderer.CreateView("perspective"));
        view->SetFov(70.0f * 364.0889f);
        view->SetDepthRange(3.2f, 2560.0f);
        const float yaw = shot.yaw * 3.14159265f / 180.0f;
        float eye[3] = {shot.eye[0], shot.eye[2], shot.eye[1]};
        float forward[3] = {std::cos(yaw), 0.0f, std::sin(yaw)};
        float right[3] = {forward[2], 0.0f, -forward[0]};
        float up[3] = {0.0f, 1.0f, 0.0f};
        view->SetCamera(right, up, forward, eye);
        view->BeginFrame(0);
        EXPECT_TRUE(map->Draw(view.get()));
        p.width = device->GetWidth();
        p.height = device->GetHeight();
        p.rgb.resize(size_t(p.width) * size_t(p.height) * 3);
        EXPECT_TRUE(device->ReadPicture(p.rgb.data()));
        view->EndFrame();
        int64_t count = 0;
        for (size_t i = 0; i < p.rgb.size(); i += 3)
            count += p.rgb[i] + p.rgb[i + 1] + p.rgb[i + 2] > 6;
        lit = double(count) / double(p.width * p.height);
        SavePng(PictureDir() + "/demo_map_gl_" + shot.name + ".png", p);
        renderer.ReleaseAllTextures();
        return p;
    }

    SDL_Window* window = nullptr;
    std::unique_ptr<ZD3DDevice> descriptor;
    std::unique_ptr<ZD3DDevice> device;
};

TEST_F(DemoMapGL, ThePlayersViewsAreClosedAndLit) {
    const Shot shots[] = {
        {"start", {48, 40, 32}, 0, nullptr},
        {"door_a", {300, 30, 32}, 120, nullptr},
        {"classroom_a", {160, 120, 32}, 90, nullptr},
        {"classroom_b", {480, 110, 36}, 60, nullptr},
        {"classroom_b_lamp", {480, 110, 36}, 60, "lamp_b"},
    };
    for (const Shot& shot : shots) {
        double lit = 0;
        Draw(shot, lit);
        EXPECT_GT(lit, 0.97) << shot.name;
    }
}

} // namespace
