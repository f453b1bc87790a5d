#include "net/ZRemoteMotion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// An owner walking along x at 100 units a second, sending every 500 ms; this game's base time is
// the owner's clock + 40000, and every datagram takes 30 ms plus the given extra delay.
struct Walk {
    ZRemoteMotion motion;
    void Send(uint32_t ownerTime, uint32_t extraDelay = 0) {
        const float p[3] = {static_cast<float>(ownerTime) * 0.1f, 24.0f, 40.0f};
        motion.Add(p, ownerTime, ownerTime + 40000 + 30 + extraDelay, 30);
    }
    float XAt(uint32_t baseTime) const {
        float p[3] = {};
        EXPECT_TRUE(motion.PositionAt(baseTime, p));
        return p[0];
    }
};

} // namespace

TEST(ZRemoteMotionTest, InterpolatesBetweenSamplesAndExtrapolatesForABoundedTime) {
    Walk w;
    for (uint32_t t = 1000; t <= 3000; t += 500)
        w.Send(t);
    struct {
        uint32_t ownerTime;
        float x;
    } cases[] = {
        {500, 150.0f}, // before the oldest kept sample: stands there (1500 is the oldest)
        {1500, 150.0f}, {1750, 175.0f}, {2999, 299.9f},
        {3000, 300.0f}, {3400, 340.0f}, // along the last leg
        {3500, 350.0f}, {9000, 350.0f}, // held after one leg's length
    };
    for (const auto& c : cases)
        EXPECT_NEAR(w.XAt(c.ownerTime + 40000), c.x, 0.05f) << c.ownerTime;
    EXPECT_NEAR(w.motion.SpeedAt(42700), 100.0f, 0.01f);
    EXPECT_EQ(w.motion.SpeedAt(49000), 0.0f);
}

TEST(ZRemoteMotionTest, SamplesCloseTogetherDoNotThrowTheFigureFar) {
    ZRemoteMotion m;
    const float a[3] = {0, 0, 0}, b[3] = {10, 0, 0};
    m.Add(a, 1000, 1000, 0);
    m.Add(b, 1001, 1001, 0); // ten units in a millisecond
    float out[3];
    ASSERT_TRUE(m.PositionAt(1800, out));
    EXPECT_EQ(out[0], 20.0f) << "one leg further at most";
}

TEST(ZRemoteMotionTest, LateDatagramsKeepTheOwnersSpacing) {
    Walk w;
    // Jitter of up to 200 ms: the least delayed sample sets where the path lies.
    const uint32_t delays[] = {150, 0, 200, 90, 10};
    uint32_t t = 1000;
    for (uint32_t d : delays) {
        w.Send(t, d);
        t += 500;
    }
    for (uint32_t owner : {2200u, 2600u, 3000u})
        EXPECT_NEAR(w.XAt(owner + 40000), owner * 0.1f, 1.0f) << owner; // a few ms of creep
}

TEST(ZRemoteMotionTest, RefusesWhatIsNoPlaceAndOldSamples) {
    ZRemoteMotion m;
    float out[3];
    EXPECT_FALSE(m.PositionAt(0, out));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float bad[][3] = {{nan, 0, 0}, {0, inf, 0}, {0, 0, -2.0e6f}};
    for (const auto& p : bad)
        EXPECT_FALSE(m.Add(p, 100, 100, 0));
    const float here[3] = {1, 2, 3};
    EXPECT_TRUE(m.Add(here, 100, 100, 0));
    EXPECT_FALSE(m.Add(here, 100, 150, 0)) << "not newer";
    EXPECT_FALSE(m.Add(here, 50, 150, 0)) << "older";
    ASSERT_TRUE(m.PositionAt(12345, out));
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[2], 3.0f);
    // The owner's clock wraps: still newer.
    ZRemoteMotion wrap;
    EXPECT_TRUE(wrap.Add(here, 0xFFFFFF00u, 5, 0));
    EXPECT_TRUE(wrap.Add(here, 0x00000100u, 0x205, 0));
}

TEST(ZRemoteMotionTest, ALongGapIsNotTravelledAlong) {
    ZRemoteMotion m;
    const float a[3] = {0, 0, 0}, b[3] = {1000, 0, 0};
    m.Add(a, 1000, 1000, 0);
    m.Add(b, 1000 + ZRemoteMotion::kMaxLegMs + 1, 1000 + ZRemoteMotion::kMaxLegMs + 1, 0);
    float out[3];
    ASSERT_TRUE(m.PositionAt(2500, out));
    EXPECT_EQ(out[0], 1000.0f);
    EXPECT_EQ(m.SpeedAt(2500), 0.0f);
}
