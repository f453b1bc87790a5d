/*
 * Checks how bodies move, stand, collide and carry one another, mostly on the demo map. A
 * BodyWorld holds the level and runs the updates, while each test places TestWalker bodies in it
 * and steers them by moves, stack words or text messages. The position, sphere list, stack depth
 * and attachment links are then read back. The fixed-size sphere list and stack are also filled to
 * their ends to see that a refused call leaves them unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/body/BodyFixture.h"

namespace dusk::test {
namespace {

constexpr const char* kDemoMap = "data/map/school.bsp";

TEST(BodyPhysics, GravitySettlesOnTheFloorAndStays) {
    BodyWorld w(kDemoMap);
    ASSERT_NE(w.level, nullptr);
    auto* body = w.Add(new TestWalker);
    const float start[3] = {48.0f, 24.0f, 40.0f};
    body->SetBodyPosition(start);
    w.Run(120);
    // The lowest sphere (radius 8) rests on the floor at height 0.
    EXPECT_NEAR(body->PhysicalPosition()[1], 8.0f, 0.3f);
    EXPECT_FALSE(body->InAir());
    // The comparison is exact because landing has to set the fall speed to zero, not merely make
    // it small.
    EXPECT_EQ(body->FallSpeed(), 0.0f);
    // Sixty more updates at rest show that the body neither sinks nor creeps upwards once it has
    // settled.
    const float y = body->PhysicalPosition()[1];
    w.Run(60);
    EXPECT_NEAR(body->PhysicalPosition()[1], y, 0.05f);
}

TEST(BodyPhysics, WallsStopAndSlideWithAGap) {
    BodyWorld w(kDemoMap);
    ASSERT_NE(w.level, nullptr);
    auto* body = w.Add(new TestWalker);
    const float start[3] = {100.0f, 8.1f, 40.0f};
    body->SetBodyPosition(start);
    // Into the corridor's near wall (z = 0) at an angle: it slides along +x.
    for (int i = 0; i < 120; ++i) {
        // The wall takes the z part of the move and leaves the x part. A full slide ends near x =
        // 100 + 120 * 0.5 = 160, while a body that stuck on contact, after about 32 updates, would
        // stay near 116. That is why the bound below is 150.
        const float move[3] = {0.5f, 0.0f, -1.0f};
        body->AddMove(move);
        w.Run(1);
        EXPECT_TRUE(w.Open(body->PhysicalPosition()));
    }
    // The sphere's radius is 8 and the wall lies at z = 0, so the centre may not come below 8. The
    // upper bound limits the gap kept from the wall to half a unit.
    EXPECT_GE(body->PhysicalPosition()[2], 8.0f);
    EXPECT_LT(body->PhysicalPosition()[2], 8.5f);
    EXPECT_GT(body->PhysicalPosition()[0], 150.0f);
}

TEST(BodyPhysics, FootstepsNameTheFloorAndTheFoot) {
    BodyWorld w(kDemoMap);
    ASSERT_NE(w.level, nullptr);
    auto* body = w.Add(new TestWalker);
    const float start[3] = {100.0f, 8.1f, 40.0f};
    body->SetBodyPosition(start);
    body->PlayFootstep("남운동", 0, 1, 0);
    body->PlayFootstep("남운동", 1, 0, 1);
    ASSERT_EQ(w.sound->lines.size(), 2u);
    EXPECT_EQ(w.sound->lines[0],
              "연주|data/sound/walk/" + std::string(ZFloorWord(0)) + "_남운동_걷L.wav");
    EXPECT_NE(w.sound->lines[1].find("data/sound/walk/" + std::string(ZFloorWord(0)) +
                                     "_남남운동_달R.wav"),
              std::string::npos);
    EXPECT_STREQ(ZFloorWord(9), "나무깔개");
    EXPECT_STREQ(ZFloorWord(10), "질퍽바닥");
    EXPECT_STREQ(ZFloorWord(1), ZFloorWord(0));
}

// The count starts from the spheres the walker already has. An accepted sphere returns its index,
// and a full list returns -1 and keeps its count.
TEST(BodySpheres, AnEleventhIsRefused) {
    TestWalker body;
    const float at[3] = {0, 0, 0};
    for (int i = body.SphereCount(); i < ZObjBody::kMaxSpheres; ++i)
        EXPECT_GE(body.AddSphere(at, 4.0f), 0);
    EXPECT_EQ(body.AddSphere(at, 4.0f), -1);
    EXPECT_EQ(body.SphereCount(), ZObjBody::kMaxSpheres);
}

// The stack starts empty, so the number of accepted pushes equals its size. A point needs several
// words and must be refused as a whole, leaving the depth as it was.
TEST(CharacterStack, PushesPastTheEndAreRefused) {
    TestWalker body;
    int pushed = 0;
    while (body.Push(1))
        ++pushed;
    EXPECT_EQ(pushed, ZObjCharacter::kStackSize);
    const float p[3] = {1, 2, 3};
    EXPECT_FALSE(body.PushPoint(p, ZObjCharacter::kOpWalk));
    EXPECT_EQ(body.StackDepth(), ZObjCharacter::kStackSize);
}

TEST(CharacterStack, APathThatDoesNotFitIsNoPath) {
    BodyWorld w(kDemoMap);
    ASSERT_NE(w.level, nullptr);
    auto* body = w.Add(new TestWalker);
    const float start[3] = {48.0f, 8.1f, 40.0f};
    body->SetBodyPosition(start);
    // Fill the stack to its last free word, then ask for a path there.
    while (body->StackDepth() < ZObjCharacter::kStackSize - 4)
        body->Push(ZObjCharacter::kOpEnd);
    const float goal[3] = {500.0f, 8.0f, 40.0f};
    // The three coordinates and the operation have to fit into the four words left, so this push
    // succeeds and the stack is full when the path is worked out.
    ASSERT_TRUE(body->PushPoint(goal, ZObjCharacter::kOpPath));
    w.Run(1);
    EXPECT_LE(body->StackDepth(), ZObjCharacter::kStackSize);
    // Whether the level finds a path or not, nothing went past the stack's end; without room
    // for its steps the path counts as failed.
    if (body->StackDepth() == ZObjCharacter::kStackSize - 4)
        EXPECT_EQ(body->pathFailures, 1);
}

TEST(CharacterCapture, PutDownRemovesTheSlotsOwnSphere) {
    BodyWorld w(kDemoMap);
    auto* carrier = w.Add(new TestWalker, "carrier");
    auto* a = w.Add(new TestWalker, "a");
    auto* b = w.Add(new TestWalker, "b");
    const float start[3] = {100.0f, 8.1f, 40.0f};
    carrier->SetBodyPosition(start);
    carrier->Message("캡춰", "a 손");
    carrier->Message("캡춰", "b 머리");
    // Taken after both captures, so that only the spheres added by the two messages below are
    // counted.
    const int32_t base = carrier->SphereCount();
    // The text gives a radius and then the id of a captured object, which ties the new sphere to
    // that object's slot. The hand's sphere gets index base and the head's gets base + 1.
    carrier->Message("브러시스피어추가", ("2.5 " + std::to_string(a->ObjectId())).c_str());
    carrier->Message("브러시스피어추가", ("3.5 " + std::to_string(b->ObjectId())).c_str());
    ASSERT_EQ(carrier->SphereCount(), base + 2);
    // An unknown id changes nothing.
    carrier->Message("브러시스피어추가", "1.0 999999");
    EXPECT_EQ(carrier->SphereCount(), base + 2);
    carrier->Message("놓기", "손");
    ASSERT_EQ(carrier->SphereCount(), base + 1);
    // The head's sphere stays, renumbered.
    EXPECT_FLOAT_EQ(carrier->SphereAt(base).radius, 3.5f);
    // Removing the hand's sphere moves the head's down from base + 1 to base, and the slot's
    // stored index has to follow. The old index would now lie past the end of the list.
    EXPECT_EQ(carrier->CaptureAt(1).sphere, base);
    EXPECT_EQ(carrier->CaptureAt(0).point, 0);
    EXPECT_TRUE(carrier->stepUp);
}

// Covers both directions of the link: first the carrier is deleted under the body attached to it,
// then the carried body is deleted under its carrier.
TEST(BodyAttachment, DeletedParentOrCarriedObjectRunsOn) {
    BodyWorld w(kDemoMap);
    auto* carrier = w.Add(new TestWalker, "carrier");
    auto* held = w.Add(new TestWalker, "held");
    const float start[3] = {100.0f, 8.1f, 40.0f};
    carrier->SetBodyPosition(start);
    const std::string text = std::to_string(carrier->ObjectId()) + " 손";
    held->Message("attached", text.c_str());
    EXPECT_EQ(held->Parent(), carrier);
    held->Message("attached", "4000000 손"); // no such object: ignored
    EXPECT_EQ(held->Parent(), carrier);
    // The held body keeps a pointer to its parent, so it must have dropped both the pointer and
    // the attach point within the three updates that follow.
    w.world.DeleteObject(carrier, false);
    w.Run(3);
    EXPECT_EQ(held->Parent(), nullptr);
    EXPECT_EQ(held->AttachPoint(), 0);

    auto* second = w.Add(new TestWalker, "second");
    auto* thing = w.Add(new TestWalker, "thing");
    second->Message("캡춰", "thing 손");
    w.world.DeleteObject(thing, false);
    w.Run(2);
    second->Message("놓기", "손"); // the captured object is gone: nothing to tell
    w.Run(1);
    EXPECT_EQ(second->CaptureAt(0).point, 0);
}

// A real map from another compiler: walking about from its start never enters solid, and the
// body rests on floors (stairs and slopes included).
TEST(BodyPhysicsOutsideData, RealMapsWalkWithoutEnteringWalls) {
    for (const char* name : {"maps/bsp29/lqdm2.bsp", "maps/bsp30/lqdm2_hl.bsp"}) {
        const std::string path = TestData(name);
        // A skip returns from the whole test, so when the first map is missing the second is not
        // walked either.
        if (ReadFile(path).empty())
            GTEST_SKIP() << MissingTestDataLine();
        BodyWorld w(path);
        ASSERT_NE(w.level, nullptr) << name;
        auto* body = w.Add(new TestWalker);
        const float* s = w.level->StartPosition();
        // Starting four units above the map's start point lets the body drop onto the floor during
        // the 90 updates below.
        const float start[3] = {s[0], s[1] + 4.0f, s[2]};
        body->SetBodyPosition(start);
        w.Run(90);
        ASSERT_FALSE(body->InAir()) << name;
        const float directions[4][3] = {{1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}};
        for (const auto& d : directions) {
            for (int i = 0; i < 180; ++i) {
                // 128 units a second make about 2.13 units an update, so each direction covers up
                // to 384 units in its 180 updates.
                const float move[3] = {d[0] * 128.0f / 60.0f, 0.0f, d[2] * 128.0f / 60.0f};
                body->AddMove(move);
                w.Run(1);
                // Checked after every update, because a body that entered a wall for a moment and
                // was pushed out again would look right at the end.
                ASSERT_TRUE(w.Open(body->PhysicalPosition())) << name;
            }
            w.Run(60);
            // Resting: a sweep straight down meets the floor at once.
            const float down[3] = {0.0f, -4.0f, 0.0f};
            ZHitPlane plane{};
            ZObjBase* hit = body;
            // The result is the fraction of the sweep covered before contact. Below 0.05 of 4
            // units means that the floor is less than 0.2 units under the sphere.
            const float f = w.world.Trace(body->PhysicalPosition(), down, &plane, &hit, 8.0f, body);
            EXPECT_LT(f, 0.05f) << name;
        }
    }
}

} // namespace
} // namespace dusk::test
