#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZFile.h"
#include "foundation/ZTables.h"
#include "map/ZMapMakers.h"
#include "model/ZModel.h"
#include "objects/ZObjFlash.h"
#include "objects/ZObjSchool.h"
#include "render/ZCurrentRenderer.h"
#include "render/ZRenderer.h"
#include "render/ZView.h"
#include "tests/objects/EffectTestObjects.h"
#include "world/ZWorld.h"

class ZVideoDevice;

namespace dusk::test {

// The demo school in a world drawn through a video device: the level, the render scene as the
// game's current one, and one view. Run from the build's bin folder.
class EffectScene {
  public:
    explicit EffectScene(ZVideoDevice* device) {
        ZBuildSharedTables();
        ZMountPack("duskhall.nop");
        ZInstallMapMakers(renderer);
        renderer.modelOps = &ZEngineModelOps;
        renderer.video = device;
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
        world.SetSceneView(view.get());
    }
    ~EffectScene() {
        world.SetSceneView(nullptr);
        std::vector<ZObjBase*> live;
        for (void* v = world.Objects().First(); v; v = world.Objects().Next())
            live.push_back(static_cast<ZObjBase*>(v));
        for (ZObjBase* o : live)
            world.DeleteObject(o, true);
        view.reset();
        renderer.ReleaseAllTextures();
        ZSetCurrentRenderer(nullptr);
        ZUnmountPacks();
    }
    // The camera at an engine point (y up) looking along a horizontal direction.
    void Look(const float* eye, const float* along) {
        float f[3] = {along[0], 0.0f, along[2]};
        const float len = std::sqrt(f[0] * f[0] + f[2] * f[2]);
        f[0] /= len;
        f[2] /= len;
        const float right[3] = {f[2], 0.0f, -f[0]}, up[3] = {0.0f, 1.0f, 0.0f};
        view->SetCamera(right, up, f, eye);
    }
    void DrawFrame() {
        view->BeginFrame(0);
        world.DrawAll(view.get());
        view->EndFrame();
    }
    // Where a world point lands on the screen (false when behind the camera).
    bool Project(const float* p, float& x, float& y) {
        view->BeginFrame(-2);
        ZVertex v{};
        view->TransformPoint(p, v);
        view->ComputeOutcode(v);
        if (v.z < view->nearZ)
            return false;
        x = v.sx;
        y = v.sy;
        return true;
    }

    ZRenderer renderer;
    ZWorld world;
    ZObjSchool* level = nullptr;
    std::unique_ptr<ZView> view;
};

// A frame whose forward axis is along, up the world's y: rows side, up, forward, origin.
inline void LampFrame(float* frame, const float* at, const float* along) {
    float f[3] = {along[0], along[1], along[2]};
    const float len = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (float& c : f)
        c /= len;
    float up[3] = {0, 1, 0};
    float side[3] = {up[1] * f[2] - up[2] * f[1], up[2] * f[0] - up[0] * f[2],
                     up[0] * f[1] - up[1] * f[0]};
    const float sl = std::sqrt(side[0] * side[0] + side[1] * side[1] + side[2] * side[2]);
    for (float& c : side)
        c /= sl;
    up[0] = f[1] * side[2] - f[2] * side[1];
    up[1] = f[2] * side[0] - f[0] * side[2];
    up[2] = f[0] * side[1] - f[1] * side[0];
    const float rows[12] = {side[0], side[1], side[2], up[0], up[1], up[2],
                            f[0],    f[1],    f[2],    at[0], at[1], at[2]};
    std::copy(rows, rows + 12, frame);
}

// Engine coordinates (y up): the corridor runs along x from 0 to 640, 80 wide in z, 80 high.
constexpr float kLamp[3] = {100, 32, 40};
constexpr float kTowardEndWall[3] = {-1, 0, 0};

// The school with a flashlight hanging from a holder in the corridor, pointing at its end wall.
struct FlashScene {
    explicit FlashScene(ZVideoDevice* device) : scene(device) {
        holder = new FakeHolder;
        scene.world.AddObject(holder, true);
        flash = static_cast<ZObjFlash*>(ZObjFlash().Create(""));
        scene.world.AddObject(flash, true);
        scene.world.NameObject(flash, "수위후라시");
        char args[32];
        std::snprintf(args, sizeof args, "%u 손", holder->ObjectId());
        flash->Message("attached", args);
        Aim(kLamp, kTowardEndWall);
    }
    void Aim(const float* at, const float* along) { LampFrame(holder->frame, at, along); }
    EffectScene scene;
    FakeHolder* holder = nullptr;
    ZObjFlash* flash = nullptr;
};

} // namespace dusk::test
