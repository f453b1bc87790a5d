#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "foundation/ZTables.h"
#include "model/ZModel.h"
#include "model/ZPose.h"
#include "tests/model/ModelFixture.h"

namespace {

using dusk::test::SmallFigure;

std::unique_ptr<ZModel> Load(const ZPetData& d) {
    return dusk::test::LoadPet(d);
}

const ZPoseEntry* Arm(const ZPose* p) {
    return p->Find(1, "arm");
}

TEST(ModelPose, KeyTimesGiveTheKeysAndBetweenInterpolates) {
    auto m = Load(SmallFigure());
    ASSERT_TRUE(m);
    const ZPoseEntry* e = Arm(m->EvaluatePose(1.0f));
    ASSERT_TRUE(e);
    EXPECT_FLOAT_EQ(e->t[1], 20.0f); // the key at 1
    EXPECT_EQ(e->channels, ZPose::Rotation | ZPose::Translation);
    // Rotation keys at 0 and 2: half way from identity to a half turn about z at 1.
    EXPECT_NEAR(e->q[2], std::sqrt(0.5f), 1e-5);
    EXPECT_NEAR(e->q[3], std::sqrt(0.5f), 1e-5);
    e = Arm(m->EvaluatePose(0.5f));
    EXPECT_FLOAT_EQ(e->t[1], 15.0f);
    // A quarter of the way: an eighth of a turn.
    EXPECT_NEAR(e->q[2], std::sin(3.14159265f / 8), 1e-5);
    EXPECT_NEAR(e->q[3], std::cos(3.14159265f / 8), 1e-5);
    // Two and a half lengths evaluate at half the length.
    EXPECT_FLOAT_EQ(Arm(m->EvaluatePose(5.0f))->t[1], 20.0f);
    EXPECT_FLOAT_EQ(Arm(m->EvaluatePose(2.0f * 2.0f + 0.5f))->t[1], 15.0f);
    // The root has no keys: no entry.
    EXPECT_FALSE(m->EvaluatePose(0.5f)->Find(0, "root"));
}

TEST(ModelPose, OppositeKeysDoNotFlip) {
    ZPetData d = SmallFigure();
    d.keys[0].rotations = {{0, {0, 0, 0, 1}}, {1, {0, 0, 0, -1}}};
    auto m = Load(d);
    ASSERT_TRUE(m);
    const ZPoseEntry* e = Arm(m->EvaluatePose(0.5f));
    EXPECT_NEAR(std::fabs(e->q[3]), 1.0f, 1e-5);
}

TEST(ModelPose, MotionsCutTheTimeLine) {
    auto m = Load(SmallFigure());
    ASSERT_TRUE(m);
    // A one-frame motion stays on its start instead of dividing by its zero period.
    const ZPoseEntry* e = Arm(m->EvaluateMotion("서있기", 3.7f));
    ASSERT_TRUE(e);
    EXPECT_FLOAT_EQ(e->t[1], 15.0f);
    EXPECT_TRUE(std::isfinite(e->q[0]));
    // End mode 1, blend 0.5: at period - 0.25 half way from the end pose to the next's start.
    e = Arm(m->EvaluateMotion("넘어가기", 1.5f - 0.25f));
    ASSERT_TRUE(e);
    EXPECT_NEAR(e->t[1], 0.5f * 20.0f + 0.5f * 15.0f, 1e-4);
    // End mode 1 with blend 0: no cross-fade and no division by zero.
    ZPetData d = SmallFigure();
    d.motions[2].blend = 0;
    auto n = Load(d);
    e = Arm(n->EvaluateMotion("넘어가기", 0.75f));
    EXPECT_FLOAT_EQ(e->t[1], 17.5f);
}

TEST(ModelPose, BlendWeightsZeroAndOne) {
    auto m = Load(SmallFigure());
    ASSERT_TRUE(m);
    ZPose* a = m->EvaluatePose(0.0f);
    ZPose* b = m->EvaluatePose(1.0f);
    EXPECT_FLOAT_EQ(Arm(ZModel::BlendPoses(a, b, 0.0f))->t[1], 10.0f);
    EXPECT_FLOAT_EQ(Arm(ZModel::BlendPoses(a, b, 1.0f))->t[1], 20.0f);
    EXPECT_FLOAT_EQ(Arm(ZModel::BlendPoses(a, b, 0.25f))->t[1], 12.5f);
}

TEST(ModelPose, SetTransformComposesWorldFrames) {
    auto m = Load(SmallFigure());
    ASSERT_TRUE(m);
    const float root[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 100, 0, 0};
    m->SetTransform(m->EvaluatePose(1.0f), root);
    m->UpdateFrames(nullptr);
    ZBone* arm = m->FindBone("arm");
    EXPECT_FLOAT_EQ(arm->world[9], 100.0f);
    EXPECT_FLOAT_EQ(arm->world[10], 20.0f);
    float p[3];
    m->GetBonePosition("arm", p);
    EXPECT_FLOAT_EQ(p[1], 20.0f);
    m->GetBonePosition(nullptr, p);
    EXPECT_FLOAT_EQ(p[0], 100.0f);
    float box[6];
    m->GetBounds(box);
    EXPECT_LT(box[0], box[3]);
}

TEST(ModelPose, OpacityHidesAndShows) {
    auto m = Load(SmallFigure());
    ASSERT_TRUE(m);
    m->HideBone("arm");
    m->SetOpacity("Recursive", 0);
    EXPECT_TRUE(m->FindBone("root")->hidden);
    m->SetOpacity("recursive", 255);
    EXPECT_FALSE(m->FindBone("arm")->hidden);
    EXPECT_EQ(m->FindBone("arm")->meshes[0]->colours[0] >> 24, 255u);
    m->SetOpacity("arm", 128);
    EXPECT_EQ(m->FindBone("arm")->meshes[0]->colours[0] >> 24, 128u);
    EXPECT_TRUE(m->FindBone("arm")->meshes[0]->drawFlags & (1u << 22));
}

TEST(ModelPose, InstancesPoseOnTheirOwn) {
    auto m = Load(SmallFigure());
    ASSERT_TRUE(m);
    std::unique_ptr<ZModel> copy(m->CreateInstance());
    EXPECT_EQ(copy->isInstance, 1);
    EXPECT_EQ(copy->FindMotion("걷기"), m->FindMotion("걷기"));
    copy->SetTransform(copy->EvaluatePose(1.0f), nullptr);
    copy->UpdateFrames(nullptr);
    m->SetTransform(m->EvaluatePose(0.0f), nullptr);
    m->UpdateFrames(nullptr);
    EXPECT_FLOAT_EQ(copy->FindBone("arm")->world[10], 20.0f);
    EXPECT_FLOAT_EQ(m->FindBone("arm")->world[10], 10.0f);
    EXPECT_EQ(copy->FindNode("hand")->bone, copy->FindBone("arm"));
    EXPECT_EQ(copy->FindBone("arm")->meshes[0]->shape, m->FindBone("arm")->meshes[0]->shape);
}

} // namespace
