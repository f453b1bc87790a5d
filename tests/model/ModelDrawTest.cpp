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

TEST(ModelDraw, RecordsPackedIntoOnePageMapTheirOwnTriangles) {
    // Two small images (missing, so black placeholders) share one atlas page and so one mesh;
    // each triangle's coordinates land inside its own record's rectangle of the page.
    ZPetData d;
    d.textures = {{"a.bmp"}, {"b.bmp"}};
    d.bones.resize(1);
    d.bones[0].name = "root";
    const float lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
    AddBox(d, 0, lo, hi, 0);
    for (size_t t = 6; t < d.triangles.size(); ++t)
        d.triangles[t].texture = 1; // the second half of the box
    const std::string bytes = ZWritePet(d);
    ZSoftwareDevice device(32, 32);
    ZRenderer scene;
    scene.video = &device;
    ZModel model(&scene);
    ASSERT_EQ(
        model.LoadBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "packed.pet"),
        0);
    const auto& a = model.textures[0];
    const auto& b = model.textures[1];
    ASSERT_EQ(a.handle, b.handle);
    ASSERT_NE(a.offset[0] + a.offset[1], b.offset[0] + b.offset[1]);
    ASSERT_EQ(model.Root()->meshes.size(), 1u);
    const ZMeshShape& s = *model.Root()->meshes[0]->shape;
    int inA = 0, inB = 0;
    for (int32_t v = 0; v < s.vertexCount; ++v) {
        const float u = s.loadedUV[size_t(v) * 2], w = s.loadedUV[size_t(v) * 2 + 1];
        auto inside = [&](const ZModel::TextureRecord& r) {
            return u >= r.offset[0] && u <= r.offset[0] + r.scale[0] && w >= r.offset[1] &&
                   w <= r.offset[1] + r.scale[1];
        };
        inA += inside(a);
        inB += inside(b);
        EXPECT_TRUE(inside(a) || inside(b)) << u << " " << w;
    }
    EXPECT_GT(inA, 0);
    EXPECT_GT(inB, 0);
    scene.ReleaseAllTextures();
}

} // namespace
