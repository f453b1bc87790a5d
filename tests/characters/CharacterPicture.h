#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZTables.h"
#include "map/ZMapMakers.h"
#include "model/ZModel.h"
#include "objects/ZObjSchool.h"
#include "plugin/software/ZSoftwareDevice.h"
#include "render/ZCurrentRenderer.h"
#include "render/ZRenderer.h"
#include "render/ZView.h"
#include "tests/software/SoftwareTestUtil.h"
#include "world/ZVerbTable.h"
#include "world/ZWorld.h"

namespace dusk::test {

// The demo school in a world drawn by the software rasteriser: the render scene is the current
// one while it lives, so the level and the bodies load through it.
class PictureWorld {
  public:
    PictureWorld() : device(320, 240) {
        ZBuildSharedTables();
        ZFillVerbTable(); // the interface objects read their messages by the verb table
        ZInstallMapMakers(renderer);
        renderer.video = &device;
        // Models load through the scene, with their textures, as in the game.
        renderer.modelOps = &ZEngineModelOps;
        renderer.LoadArchive("data/map/texture/duskhall.wad");
        ZSetCurrentRenderer(&renderer);
        ZObjSchool prototype;
        level = dynamic_cast<ZObjSchool*>(prototype.Create("*map data/map/school.bsp"));
        if (level) {
            world.AddObject(level, true);
            world.NameObject(level, "배경");
        }
        view.reset(renderer.CreateView("perspective"));
        view->SetFov(70.0f * 364.0889f);
        view->SetDepthRange(3.2f, 2560.0f);
    }
    ~PictureWorld() {
        view.reset();
        world.DestroyPrototypes();
        // The objects go before the render scene that holds their models.
        for (void* o = world.Objects().First(); o; o = world.Objects().Next())
            world.DeleteObject(static_cast<ZObjBase*>(o), false);
        world.Frame(0.0f, 0);
        renderer.ReleaseAllTextures();
        ZSetCurrentRenderer(nullptr);
    }
    // Looks from eye (engine axes, y up) along the yaw (degrees, 0 = +x, 90 = +z) and draws.
    std::vector<uint16_t> Draw(const float* eye, float yawDegrees, const std::string& png) {
        const float yaw = yawDegrees * 3.14159265f / 180.0f;
        const float forward[3] = {std::cos(yaw), 0.0f, std::sin(yaw)};
        const float right[3] = {forward[2], 0.0f, -forward[0]};
        const float up[3] = {0.0f, 1.0f, 0.0f};
        view->SetCamera(right, up, forward, eye);
        view->BeginFrame(0);
        world.DrawAll(view.get());
        view->EndFrame();
        softtest::SavePng(png, device.Pixels(), device.BufferWidth(), device.BufferHeight());
        return std::vector<uint16_t>(device.Pixels(), device.Pixels() + device.BufferWidth() *
                                                                            device.BufferHeight());
    }

    ZSoftwareDevice device;
    ZRenderer renderer;
    ZWorld world;
    ZObjSchool* level = nullptr;
    std::unique_ptr<ZView> view;
};

} // namespace dusk::test
