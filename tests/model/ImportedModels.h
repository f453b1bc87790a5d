#pragma once

// The real models of other tools as the picture tests of both video devices import, pose and
// frame them.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "model/ZModel.h"
#include "model/ZPose.h"
#include "render/ZRenderer.h"
#include "render/ZView.h"
#include "tests/support/TestSupport.h"

namespace dusk::test {

// One export of each kind the import tool reads, below the outside data's "models" folder.
inline constexpr const char* kImportedModels[] = {"animation_with_skeleton.fbx",
                                                  "WusonSMD.smd",
                                                  "01_01.bvh",
                                                  "simple_skin.gltf",
                                                  "mrfixit.iqm",
                                                  "human.zae",
                                                  "SimpleCube.md5mesh"};
// A file present in every copy of the models folder, to tell whether it is there.
inline constexpr const char* kImportedModelsMark = "simple_skin.gltf";

// Turns source into pet with this build's pettool; true when the tool succeeded.
inline bool ImportWithPettool(const std::string& source, const std::string& pet) {
    const std::string command =
        BinDir() + "/pettool import \"" + source + "\" \"" + pet + "\" >/dev/null";
    return std::system(command.c_str()) == 0;
}

// Poses the model at time of motion (the rest pose without one) in the world's frame.
inline void PoseImported(ZModel& m, float time, const char* motion, ZView* view) {
    const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    m.SetTransform(motion ? m.EvaluateMotion(motion, time) : ZTakeEvaluatedPose(), identity);
    m.UpdateFrames(view);
}

// A camera that frames bounds, looking along their thinnest axis from one side (side 1) or the
// other (side -1): single-sided sheets show only one. The light sits behind it, up and left.
struct ModelCamera {
    float right[3], up[3], forward[3], eye[3];
    float nearDistance, farDistance;
    float light[3];
};

inline ModelCamera FrameBounds(const float box[6], float side) {
    ModelCamera cam{};
    const float c[3] = {(box[0] + box[3]) / 2, (box[1] + box[4]) / 2, (box[2] + box[5]) / 2};
    const float e[3] = {box[3] - box[0], box[4] - box[1], box[5] - box[2]};
    const int thin = e[0] < e[1] ? (e[0] < e[2] ? 0 : 2) : (e[1] < e[2] ? 1 : 2);
    const float r = std::max({e[0], e[1], e[2]});
    cam.forward[thin] = side;
    cam.up[thin == 1 ? 2 : 1] = 1;
    cam.right[0] = cam.up[1] * cam.forward[2] - cam.up[2] * cam.forward[1];
    cam.right[1] = cam.up[2] * cam.forward[0] - cam.up[0] * cam.forward[2];
    cam.right[2] = cam.up[0] * cam.forward[1] - cam.up[1] * cam.forward[0];
    for (int k = 0; k < 3; ++k) {
        cam.eye[k] = c[k] - cam.forward[k] * 1.3f * r;
        cam.light[k] = c[k] - 2 * r * cam.forward[k] + r * cam.up[k] - r * cam.right[k];
    }
    cam.nearDistance = r * 0.01f;
    cam.farDistance = r * 10;
    return cam;
}

// The one light of those pictures, where the camera puts it.
class CameraLight : public ZLightQuery {
  public:
    explicit CameraLight(const ModelCamera& cam) {
        std::copy(cam.light, cam.light + 3, light.position);
    }
    const ZModelLight* LightAt(const float*) override { return &light; }
    ZModelLight light{{0, 0, 0}, 0x303040, 0xFFF0E0};
};

// Poses the model at time of motion, frames it from side and draws it lit through a new view of
// its renderer's video device; the frame is still open for reading back, then EndFrame.
inline std::unique_ptr<ZView> RenderFramed(ZModel& m, float time, const char* motion, float side) {
    float box[6];
    PoseImported(m, time, motion, nullptr);
    m.GetBounds(box);
    const ModelCamera cam = FrameBounds(box, side);
    std::unique_ptr<ZView> view(m.renderer->CreateView(nullptr));
    view->SetDepthRange(cam.nearDistance, cam.farDistance);
    view->SetCamera(cam.right, cam.up, cam.forward, cam.eye);
    view->BeginFrame(0);
    PoseImported(m, time, motion, view.get());
    CameraLight light(cam);
    m.Light(&light);
    m.Render(view.get(), 0);
    return view;
}

} // namespace dusk::test
