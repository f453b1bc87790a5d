/*
 * Drives ZParticleSystem directly with hand-built kinds, then through a ZObjParticle placed in a
 * world. The system tests call Setup first, then either Update, which takes the random source and
 * can create particles as it advances them, or Emit and Step, which create one particle and move
 * it separately. Results are read from Particles(), where a negative age marks a slot without a
 * living particle. Fixed seeds make each run repeatable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "foundation/ZRandom.h"
#include "objects/ZObjParticle.h"
#include "objects/ZParticleSystem.h"
#include "world/ZSaveText.h"
#include "world/ZWorld.h"

namespace dusk::test {
namespace {

// Builds a white, opaque kind of size 1 from the five numbers the tests vary. Values not assigned
// here keep whatever a new ZParticleKind holds.
ZParticleKind Kind(float speed, float spread, float gravity, float rate, float life) {
    ZParticleKind k;
    k.capacity = 2000;
    float* v = k.values;
    v[ZParticleKind::kRed] = v[ZParticleKind::kGreen] = v[ZParticleKind::kBlue] = 1.0f;
    v[ZParticleKind::kAlpha] = 1.0f;
    v[ZParticleKind::kSize] = 1.0f;
    v[ZParticleKind::kSpeed] = speed;
    v[ZParticleKind::kSpeedRange] = speed;
    v[ZParticleKind::kSpread] = spread;
    v[ZParticleKind::kGravity] = gravity;
    v[ZParticleKind::kRate] = rate;
    v[ZParticleKind::kLife] = life;
    // 50 is more than the extents of the first two boxes below (10, 20, 30 and 5, 5, 5), so
    // containment there is tested under a wide jitter.
    v[ZParticleKind::kJitterX] = v[ZParticleKind::kJitterY] = v[ZParticleKind::kJitterZ] = 50;
    return k;
}

TEST(ParticleSystem, ParticlesStayInsideTheirBox) {
    struct Case {
        const char* what;
        ZParticleKind kind;
        float box[3];
    } cases[] = {
        {"fast and wide", Kind(400, 3.1f, 0, 2000, 10), {10, 20, 30}},
        {"falling", Kind(5, 0.2f, 40, 500, 20), {5, 5, 5}},
        {"slow fountain", Kind(20, 0.5f, 1, 300, 3), {100, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZParticleSystem s;
        const float at[3] = {100, 50, -20}, up[3] = {0, 1, 0};
        s.Setup(c.kind, at, up, c.box, 1.0f);
        ZRandom random(7);
        float box[6];
        s.Box(box);
        int most = 0;
        // 600 frames of 1/60 s cover ten seconds, longer than the slow fountain's life of 3, so
        // that case also runs through deaths and reused time.
        for (int frame = 0; frame < 600; ++frame) {
            s.Update(1.0f / 60.0f, random);
            most = std::max(most, s.Living());
            int living = 0;
            for (const ZParticle& p : s.Particles()) {
                if (p.age < 0)
                    continue;
                ++living;
                for (int a = 0; a < 3; ++a) {
                    ASSERT_GE(p.position[a], box[a]) << "frame " << frame;
                    ASSERT_LE(p.position[a], box[3 + a]) << "frame " << frame;
                }
            }
            // The count kept by the system must agree with a fresh count of its slots after each
            // update.
            ASSERT_EQ(living, s.Living());
        }
        // Without this a system that emitted nothing would pass the containment checks above.
        EXPECT_GT(most, 10);
        EXPECT_LE(most, s.Capacity());
    }
}

TEST(ParticleSystem, AParticleWithGravityOneFallsAtNinePointEight) {
    // Speed and rate are 0, so gravity alone moves the particle, and a life of 100 keeps it alive
    // through the one simulated second.
    ZParticleKind k = Kind(0, 0, 1, 0, 100);
    k.values[ZParticleKind::kJitterX] = k.values[ZParticleKind::kJitterY] =
        k.values[ZParticleKind::kJitterZ] = 0;
    ZParticleSystem s;
    const float at[3] = {0, 0, 0}, up[3] = {0, 1, 0}, box[3] = {1000, 1000, 1000};
    s.Setup(k, at, up, box, 1.0f);
    ZRandom random(1);
    ASSERT_TRUE(s.Emit(random));
    // A thousand steps of 0.001 make one second. Simple stepwise integration would miss the exact
    // fall of 4.9 by about 9.8 * 0.001 / 2 = 0.005, well within the 0.02 allowed below.
    const float dt = 0.001f;
    for (int i = 0; i < 1000; ++i)
        s.Step(dt);
    const ZParticle* p = nullptr;
    for (const ZParticle& q : s.Particles())
        if (q.age >= 0)
            p = &q;
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(p->velocity[1], -9.8f, 0.01f);
    EXPECT_NEAR(p->position[1], -0.5f * 9.8f, 0.02f); // half g t^2 after one second
    EXPECT_NEAR(p->age, 1.0f, 1e-3f);
}

TEST(ParticleSystem, ParticlesDieAtTheirLifetimeAndTheSameSeedRepeats) {
    // Collects the x positions in slot order, so two runs compare equal when the same slots hold
    // the same particles.
    auto run = [](uint64_t seed, std::vector<float>& out) {
        ZParticleSystem s;
        const float at[3] = {0, 0, 0}, up[3] = {0, 1, 0}, box[3] = {1000, 1000, 1000};
        s.Setup(Kind(10, 1, 0, 100, 0.5f), at, up, box, 1.0f);
        ZRandom random(seed);
        for (int i = 0; i < 30; ++i)
            s.Update(0.05f, random);
        for (const ZParticle& p : s.Particles())
            if (p.age >= 0) {
                EXPECT_LT(p.age, p.life);
                out.push_back(p.position[0]);
            }
        return s.Living();
    };
    std::vector<float> a, b;
    const int living = run(3, a);
    run(3, b);
    EXPECT_EQ(a, b);
    // 100 a second for 1.5 s, each living at most 1.0 s (life 0.5 plus a range of 0).
    EXPECT_GT(living, 30);
    // At 100 a second and a life of 0.5, about 50 are alive at once, which the bounds 30 and 60
    // enclose.
    EXPECT_LE(living, 60);
}

TEST(ZObjParticle, MadeFromItsArgumentsWithTheWorldsRandomNumbers) {
    // The kinds are shared state that outlives a test, so they are reset here and again at the
    // end.
    ZParticleKinds::ResetShared(); // no table here: the fallback kind
    ZWorld world;
    auto* p = static_cast<ZObjParticle*>(ZObjParticle().Create(
        "*pos 1 2 3 *dir 0 0 0 *filename data/misc/particle/spark.bmp *type nothing "
        "*size 4 5 6 1"));
    ASSERT_NE(p, nullptr);
    world.AddObject(p, true);
    EXPECT_EQ(p->Flags() & (kFlagDrawMain | kFlagUpdate), kFlagDrawMain | kFlagUpdate);
    EXPECT_EQ(p->KindIndex(), 0);
    for (int i = 0; i < 120; ++i)
        world.Frame(1.0f / 60.0f, 0);
    EXPECT_GT(p->System().Living(), 0);
    // The frames above are 1/60 s long, hence a measured rate near 60.
    EXPECT_NEAR(p->MeasuredRate(), 60.0f, 0.5f);
    float box[6];
    p->System().Box(box);
    // The size is a half extent around the position: 1 - 4 = -3 for the lowest x and, below, 2 + 5
    // = 7 for the highest y.
    EXPECT_FLOAT_EQ(box[0], -3.0f);
    EXPECT_FLOAT_EQ(box[4], 7.0f);
    char buffer[512];
    ZSaveText out(buffer, sizeof buffer);
    p->Save(out, "불꽃");
    // The zero direction given to Create comes back as 0 1 0, so the saved text is not a plain
    // copy of the arguments.
    EXPECT_EQ(std::string(out.Text()),
              "Create ZObjParticle \"*pos 1.000 2.000 3.000 *dir 0.000 1.000 0.000 *filename "
              "data/misc/particle/spark.bmp *type nothing *size 4.000 5.000 6.000 1.000\" as "
              "불꽃\n");
    ZParticleKinds::ResetShared();
}

} // namespace
} // namespace dusk::test
