/*
 * Recomputes the puff motion of ZObjGas from its puff records and compares it with PuffAt, then
 * covers freezing, saving, switching and bad numbers. A gas is made by Create from argument text
 * and added to a world before its puffs are queried. PuffAt takes the time as a parameter, so the
 * motion test samples many moments without running frames, while the freeze test runs frames to
 * show that Time() stays put.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "foundation/ZTables.h"
#include "objects/ZObjGas.h"
#include "world/ZSaveText.h"
#include "world/ZWorld.h"

namespace dusk::test {
namespace {

// Returns a string of its own, so the text outlives the local buffer it was written into.
std::string Saved(ZObjBase* o, const char* name) {
    char buffer[1024];
    ZSaveText out(buffer, sizeof buffer);
    o->Save(out, name);
    return out.Text();
}

TEST(ZObjGas, PuffsStayInsideTheirBoxAtEveryPhase) {
    struct Case {
        const char* what;
        const char* args;
    } cases[] = {
        {"upright", "*pos 10 0 5 *aabb -8 -4 0 8 4 40 *velocity 1"},
        // The gas's z axis along the world's y: steam rising from a radiator.
        {"turned", "*matrix 1 0 0 0 0 -1 0 1 0 *pos 100 20 -30 *aabb -6 -6 0 6 6 24 "
                   "*velocity 0.5"},
        {"tall and thin", "*aabb -1 -30 -50 1 30 50 *velocity 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZWorld world;
        // Seeded before the gas joins the world, so anything it draws from the world's random
        // numbers repeats.
        world.Random().Seed(11);
        ZObjGas* gas = static_cast<ZObjGas*>(ZObjGas().Create(c.args));
        ASSERT_NE(gas, nullptr);
        world.AddObject(gas, true);
        const float* b = gas->Box();
        // 400 samples 0.037 s apart reach about 14.8 s, at uneven points of the puffs' cycles.
        for (int step = 0; step < 400; ++step) {
            const float t = step * 0.037f;
            for (int i = 0; i < ZObjGas::kPuffs; ++i) {
                const ZObjGas::Puff& p = gas->PuffRecord(i);
                // The fraction of the current cycle, from 0 up to 1: with a period of 2, t = 2.5
                // gives 1.25 - 1 = 0.25. Position and size are both interpolated by it.
                const float phase = t / p.period - std::floor(t / p.period);
                float local[3];
                for (int a = 0; a < 3; ++a)
                    local[a] = p.start[a] + phase * (p.end[a] - p.start[a]);
                const float half = 0.5f * (p.startSize + phase * (p.endSize - p.startSize));
                // Centre inside the box; sideways the whole puff is inside it.
                for (int a = 0; a < 3; ++a) {
                    // Local x and y must hold the whole puff, local z just its centre. A puff of
                    // half width 3 in a box from -8 to 8 must therefore keep its centre between -5
                    // and 5.
                    const float margin = a < 2 ? half : 0.0f;
                    ASSERT_GE(local[a] - margin, b[a] - 1e-3f);
                    ASSERT_LE(local[a] + margin, b[3 + a] + 1e-3f);
                }
                // The world position is the box point carried by the gas's frame.
                float expected[3], got[3], size;
                uint32_t grey;
                // Checks PuffAt against the separately interpolated point, so a mistake in either
                // the phase or the frame shows up.
                gas->ToWorld(local, expected);
                gas->PuffAt(i, t, got, &size, &grey);
                for (int a = 0; a < 3; ++a)
                    ASSERT_NEAR(got[a], expected[a], 1e-3f);
                ASSERT_LE(grey, 64u);
            }
        }
    }
}

TEST(ZObjGas, ZeroVelocityFreezesThePuffs) {
    ZWorld world;
    ZObjGas* gas = static_cast<ZObjGas*>(ZObjGas().Create("*aabb -8 -8 0 8 8 32 *velocity 0"));
    world.AddObject(gas, true);
    float before[3], after[3], size;
    uint32_t grey;
    // With velocity 0 the clock must stay at 0 through two seconds of frames. PuffAt then gets the
    // same time twice, which is why the positions are compared exactly.
    gas->PuffAt(3, gas->Time(), before, &size, &grey);
    for (int i = 0; i < 120; ++i)
        world.Frame(1.0f / 60.0f, 0);
    EXPECT_EQ(gas->Time(), 0.0f);
    gas->PuffAt(3, gas->Time(), after, &size, &grey);
    for (int a = 0; a < 3; ++a)
        EXPECT_EQ(before[a], after[a]);
    EXPECT_EQ(grey, 64u);
}

TEST(ZObjGas, SavesWhatItWasMadeFromAndSwitchesByMessage) {
    ZWorld world;
    const char* args = "*matrix 1 0 0 0 0 -1 0 1 0 *pos 1 2 3 *aabb -1 -2 0 1 2 9 *velocity 0.25";
    ZObjGas* gas = static_cast<ZObjGas*>(ZObjGas().Create(args));
    world.AddObject(gas, true);
    const std::string text = Saved(gas, "김");
    EXPECT_EQ(text, "Create ZObjGas \"*matrix 1.000 0.000 0.000 0.000 0.000 -1.000 0.000 1.000 "
                    "0.000 *pos 1.000 2.000 3.000 *aabb -1.000 -2.000 0.000 1.000 2.000 9.000 "
                    "*velocity 0.25\" as 김\n");
    // Made again from its own save, it saves the same text.
    const size_t open = text.find('"') + 1;
    // The arguments lie between the first and the last quote of the saved line; the object's name
    // after them has no quotes.
    const std::string again = text.substr(open, text.rfind('"') - open);
    // This copy is never added to a world, so the test deletes it itself.
    std::unique_ptr<ZObjBase> copy(ZObjGas().Create(again.c_str()));
    EXPECT_EQ(Saved(copy.get(), "김"), text);
    // Its position is the box centre in the world.
    EXPECT_FLOAT_EQ(gas->Position()[0], 1.0f);
    // The local box centre is (0, 0, 4.5), and the matrix turns local z into world y, so 4.5 is
    // added to y while x and z stay at the given position.
    EXPECT_FLOAT_EQ(gas->Position()[1], 2.0f + 4.5f);
    EXPECT_FLOAT_EQ(gas->Position()[2], 3.0f);
    EXPECT_TRUE(gas->Flags() & kFlagDrawMain);
    gas->Message("끄기", "");
    EXPECT_FALSE(gas->Flags() & kFlagDrawMain);
    gas->Message("켜기", "");
    EXPECT_TRUE(gas->Flags() & kFlagDrawMain);
}

TEST(ZObjGas, AbsurdNumbersAreTamed) {
    ZWorld world;
    ZObjGas* gas = static_cast<ZObjGas*>(
        ZObjGas().Create("*matrix nan 0 0 0 1 0 0 0 inf *pos 1e30 0 0 *aabb 5 5 5 -5 -5 -5 "
                         "*velocity nan"));
    world.AddObject(gas, true);
    const float* b = gas->Box();
    // The corners were given in reverse, 5 before -5, and must come out ordered.
    for (int a = 0; a < 3; ++a)
        EXPECT_LE(b[a], b[3 + a]);
    float p[3], size;
    uint32_t grey;
    gas->PuffAt(0, gas->Time(), p, &size, &grey);
    // Not-a-number or infinity in the matrix or velocity must not reach the puff positions. The
    // huge 1e30 is itself finite, so this does not say how far it is limited.
    for (float v : p)
        EXPECT_TRUE(std::isfinite(v));
}

} // namespace
} // namespace dusk::test
