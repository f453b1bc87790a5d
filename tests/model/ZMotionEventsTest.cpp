// Frame events passed between two times of the time line, and the root bone's travel.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZTables.h"
#include "model/ZModel.h"
#include "model/ZMotionEvents.h"
#include "model/ZPose.h"
#include "model/ZRootMotion.h"
#include "tests/model/ModelFixture.h"

namespace {

std::unique_ptr<ZModel> Load(const ZPetData& d) {
    return dusk::test::LoadPet(d);
}

// Writes down what it is given as "frame:kind:argument".
class Recorder : public ZFrameEventSink {
  public:
    std::vector<std::string> got;
    void OnContact(int32_t frame, int32_t value) override {
        got.push_back(std::to_string(frame) + ":contact:" + std::to_string(value));
    }
    void OnMessage(int32_t frame, const ZEventMessage& m) override {
        static const char* kinds[] = {"sfx", "faceani", "showbone", "hidebone", "floor"};
        got.push_back(std::to_string(frame) + ":" + kinds[int(m.tag)] + ":" +
                      std::string(m.argument, m.length));
    }
};

ZPetData EventFigure() {
    ZPetData d = dusk::test::SmallFigure();
    d.events = {{0, "msg(sfx,door.wav)", 0},
                {3, "msg(floor,운동화 0 1)msg(sfx,step.wav)", 0},
                {10, "msg(faceani,눈감기)msg(unknown,x)msg(hidebone,Jaw01)", 1},
                {12, "no entry here", 2},
                {15, "msg(showbone,Jaw01", 0}};
    return d;
}

TEST(MotionEvents, FramesBetweenTwoTimesAreDeliveredInOrder) {
    auto m = Load(EventFigure());
    ASSERT_TRUE(m);
    struct Case {
        float t0, t1;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // floor(0.1 x 30) = 3 .. floor(0.34 x 30) = 10: both ends count.
        {0.1f,
         0.34f,
         {"3:floor:운동화 0 1", "3:sfx:step.wav", "10:contact:1", "10:faceani:눈감기",
          "10:hidebone:Jaw01"}},
        {0.0f, 0.0f, {"0:sfx:door.wav"}},
        // A value without entries still switches; text that is not an entry gives nothing.
        {0.4f, 0.41f, {"12:contact:2"}},
        // The last entry has no ')' and runs to the end of the text.
        {0.5f, 0.5f, {"15:showbone:Jaw01"}},
        {0.04f, 0.09f, {}}, // frames 1 and 2 hold nothing
        {0.34f, 0.1f, {}},  // backwards passes nothing
        {-5.0f, -1.0f, {}}, // before the time line
    };
    for (const Case& c : cases) {
        Recorder r;
        ZPassFrameEvents(*m, c.t0, c.t1, r);
        EXPECT_EQ(r.got, c.expected) << c.t0 << " .. " << c.t1;
    }
}

TEST(MotionEvents, TheCursorPassesEachFrameOnce) {
    auto m = Load(EventFigure());
    ASSERT_TRUE(m);
    ZFrameEventCursor cursor;
    cursor.Reset(0.0f);
    Recorder r;
    // Sixty updates a second over the first 0.6 s: every event exactly once.
    for (int i = 0; i <= 36; ++i)
        cursor.Advance(*m, float(i) / 60.0f, r);
    EXPECT_EQ(r.got.size(), 8u);
    EXPECT_EQ(r.got.front(), "0:sfx:door.wav");
    EXPECT_EQ(r.got.back(), "15:showbone:Jaw01");
    EXPECT_EQ(cursor.NextFrame(), 19);
    // Going back (a loop restarting) passes nothing until the cursor is reset.
    EXPECT_EQ(cursor.Advance(*m, 0.0f, r), 0);
    cursor.Reset(0.0f);
    EXPECT_EQ(cursor.Advance(*m, 0.0f, r), 1);
}

TEST(MotionEvents, FloorEntriesReadShoeRunningAndFoot) {
    const std::string text = "운동화 1 0";
    ZEventMessage m{ZEventTag::Floor, text.data(), text.size()};
    std::string shoe;
    int32_t running = -1, left = -1;
    ASSERT_TRUE(ZParseFloorEvent(m, shoe, running, left));
    EXPECT_EQ(shoe, "운동화");
    EXPECT_EQ(running, 1);
    EXPECT_EQ(left, 0);
    const std::string bad = "운동화 1";
    EXPECT_FALSE(ZParseFloorEvent({ZEventTag::Floor, bad.data(), bad.size()}, shoe, running, left));
}

// A root that walks 30 units forward (z) over one second and turns a quarter about y.
ZPetData WalkingRoot() {
    ZPetData d = dusk::test::SmallFigure();
    ZPetData::Keys root;
    root.bone = 0;
    root.positions = {{0, 0, 5, 0}, {1, 0, 5, 30}};
    const float s = std::sqrt(0.5f);
    root.rotations = {{0, {0, 0, 0, 1}}, {1, {0, s, 0, s}}};
    d.keys.push_back(root);
    d.motions = {{"걷기", 0, 1, "걷기", "blending", 0, ""}};
    return d;
}

TEST(MotionEvents, RootMotionIsTheRootBonesTravel) {
    auto m = Load(WalkingRoot());
    ASSERT_TRUE(m);
    const ZMotion* walk = m->FindMotion("걷기");
    ASSERT_TRUE(walk);
    ZRootDelta d = ZRootMotionBetween(*m, *walk, 0.25f, 0.75f);
    EXPECT_NEAR(d.translation[0], 0, 1e-5);
    EXPECT_NEAR(d.translation[1], 0, 1e-5);
    EXPECT_NEAR(d.translation[2], 15, 1e-4);
    // Round the loop end: 0.75 .. 1 then 0 .. 0.25.
    d = ZRootMotionBetween(*m, *walk, 0.75f, 0.25f);
    EXPECT_NEAR(d.translation[2], 15, 1e-4);
    // The heading changes by a quarter turn over the whole motion (32768 units), in either
    // sense of the quaternion's sign conventions the magnitude is what matters here.
    d = ZRootMotionBetween(*m, *walk, 0.0f, 1.0f);
    EXPECT_NEAR(std::fabs(d.rotation[1]), 32768.0f, 2.0f);
    EXPECT_EQ(d.rotation[0], 0.0f);
    // A bone without position keys travels nowhere.
    ZPetData still = dusk::test::SmallFigure();
    auto s = Load(still);
    ASSERT_TRUE(s);
    d = ZRootMotionBetween(*s, *s->FindMotion("걷기"), 0.0f, 1.0f);
    EXPECT_EQ(d.translation[2], 0.0f);
}

TEST(MotionEvents, PinnedRootIsDrawnInPlace) {
    auto m = Load(WalkingRoot());
    ASSERT_TRUE(m);
    const ZMotion* walk = m->FindMotion("걷기");
    ZPose* pose = m->EvaluateMotion("걷기", 0.5f);
    ZPinRoot(*m, *walk, pose);
    const ZPoseEntry* e = pose->Find(0, "root");
    ASSERT_TRUE(e);
    EXPECT_FLOAT_EQ(e->t[0], 0.0f);
    EXPECT_FLOAT_EQ(e->t[1], 5.0f); // height is kept
    EXPECT_FLOAT_EQ(e->t[2], 0.0f);
    // The arm's entry is untouched.
    EXPECT_FLOAT_EQ(pose->Find(1, "arm")->t[1], 15.0f);
}

} // namespace
