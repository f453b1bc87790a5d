// Skinned, lit models drawn through a view into the software rasteriser, looked at as pictures.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/ZModel.h"
#include "model/ZPose.h"
#include "plugin/software/ZSoftwareDevice.h"
#include "render/ZRenderer.h"
#include "render/ZView.h"
#include "tests/content/RgbPicture.h"
#include "tests/model/ModelFixture.h"
#include "tests/software/SoftwareTestUtil.h"

namespace {

using namespace dusk::test;

// One light beside the camera, white on the lit side, dark grey on the other.
class FrontLight : public ZLightQuery {
  public:
    const ZModelLight* LightAt(const float*) override { return &light; }
    ZModelLight light{{-30, 40, -60}, 0x202020, 0xFFFFFF};
};

std::vector<uint16_t> DrawAt(const std::string& bytes, float time, const std::string& png) {
    ZSoftwareDevice device(160, 120);
    ZRenderer scene;
    scene.video = &device;
    ZModel model(&scene);
    EXPECT_EQ(
        model.LoadBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "figure.pet"),
        0);
    std::unique_ptr<ZView> view(scene.CreateView(nullptr));
    const float right[3] = {1, 0, 0}, up[3] = {0, 1, 0}, forward[3] = {0, 0, 1};
    const float eye[3] = {2, 8, -40};
    view->SetCamera(right, up, forward, eye);
    view->BeginFrame(0);
    const float root[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    model.SetTransform(model.EvaluateMotion("흔들기", time), root);
    model.UpdateFrames(view.get());
    FrontLight light;
    model.Light(&light);
    model.Render(view.get(), 0);
    view->EndFrame();
    softtest::SavePng(png, device.Pixels(), device.BufferWidth(), device.BufferHeight());
    scene.ReleaseAllTextures();
    return std::vector<uint16_t>(device.Pixels(),
                                 device.Pixels() + device.BufferWidth() * device.BufferHeight());
}

TEST(ModelDraw, APosedLitFigureOnTheSoftwareDevice) {
    const std::string bytes = ZWritePet(SwingingFigure());
    const std::string dir = ContentPictureDir();
    auto rest = DrawAt(bytes, 0.0f, dir + "/model_swing_0.png");
    auto swung = DrawAt(bytes, 0.5f, dir + "/model_swing_1.png");
    // The body is in the middle, lit on its front; the corners stay clear.
    const uint16_t centre = rest[60 * 160 + 80];
    EXPECT_NE(centre, 0);
    EXPECT_EQ(rest[0], 0);
    EXPECT_EQ(rest[119 * 160 + 159], 0);
    // The arm moves: some pixels change, the body's stay.
    int changed = 0;
    for (size_t i = 0; i < rest.size(); ++i)
        changed += rest[i] != swung[i];
    EXPECT_GT(changed, 50);
    EXPECT_EQ(rest[70 * 160 + 80], swung[70 * 160 + 80]);
    // Drawing twice gives the same picture exactly.
    EXPECT_EQ(rest, DrawAt(bytes, 0.0f, dir + "/model_swing_0_again.png"));
}

} // namespace
