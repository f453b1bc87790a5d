/*
 * Checks the table-driven maths: sine, arc cosine and square root tables, frame rotation and
 * multiplication, normalisation and quaternion conversion. Angles for the table functions are in
 * units of 131072 to a turn, while the axis-angle conversion takes radians. The tables are global
 * and must be built before the functions that look things up in them. Where both sides do the same
 * arithmetic the tests compare exactly; elsewhere the tolerance allows for the coarse tables.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/ZMath.h"
#include "foundation/ZTables.h"

namespace {

class ZMathTest : public testing::Test {
  protected:
    // Runs once, before the first test of the suite.
    static void SetUpTestSuite() { ZBuildSharedTables(); }
    // Fills a frame of twelve floats: three rows of axes in 0 to 8, then the translation in 9 to
    // 11.
    static void Identity(float* f, float tx = 0, float ty = 0, float tz = 0) {
        const float id[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, tx, ty, tz};
        std::copy(id, id + 12, f);
    }
};

TEST_F(ZMathTest, Tables) {
    ZBuildSharedTables(); // a second call changes nothing
    EXPECT_EQ(g_sinTable[0], 0.0f);
    EXPECT_FLOAT_EQ(g_sinTable[1000], static_cast<float>(std::sin(1000 * 3.14 / 65536)));
    EXPECT_FLOAT_EQ(g_sinTable[kSinTableSize - 1],
                    static_cast<float>(std::sin((kSinTableSize - 1) * 3.14 / 65536)));
    // With the 3.14 step a quarter turn is close to, not exactly, 1.
    EXPECT_NEAR(g_sinTable[32768], 1.0f, 1e-6);
    EXPECT_NE(g_sinTable[65536], 0.0f);
    // The index runs from -1 to 1 in steps of 1/16384, and the result is an angle in table units.
    EXPECT_EQ(g_acosTable[0], 65536);     // acos(-1): half a turn
    EXPECT_EQ(g_acosTable[16384], 32768); // acos(0): a quarter turn
    EXPECT_EQ(g_acosTable[32768], 0);     // acos(1)
    EXPECT_EQ(g_sqrtTable[65536], 256.0f);
    EXPECT_EQ(g_sqrtTable[49], 7.0f);
}

TEST_F(ZMathTest, AngleIndexWraps) {
    struct Case {
        float angle;
        int32_t index;
    } cases[] = {{0, 0},
                 {-1, 131071},
                 {131071, 131071},
                 {131072, 0},
                 {131072.9f, 0},
                 {-0.9f, 0},
                 {-131073, 131071},
                 {1e12f, 1e12f > 0 ? int32_t(int64_t(1e12f) & 0x1FFFF) : 0},
                 {NAN, 0},
                 {INFINITY, 0},
                 {-3e9f, int32_t(int64_t(-3e9f) & 0x1FFFF)}};
    for (const Case& c : cases)
        EXPECT_EQ(ZAngleIndex(c.angle), c.index) << c.angle;
    // A cosine is the sine a quarter turn, 32768 entries, further on.
    EXPECT_EQ(ZCosOf(0), g_sinTable[32768]);
}

TEST_F(ZMathTest, QuarterTurnAboutParentYMovesTheTranslation) {
    float f[12];
    Identity(f, 10, 0, 0);
    RotateFrame(f, 32768, 1);
    // The cosine of a quarter turn is read at entry 65536, which holds sin(3.14), about 0.0016;
    // times 10 that gives 0.016.
    EXPECT_NEAR(f[9], 10 * std::sin(3.14f), 1e-4); // about 0.016
    EXPECT_NEAR(f[10], 0, 1e-6);
    EXPECT_NEAR(f[11], 10, 1e-4);
    EXPECT_NE(f[9], 0.0f); // the table's cosine there is close to, not exactly, 0

    Identity(f, 10, 0, 0);
    RotateFrame(f, 32768, 4); // about the frame's own axis: the translation stays
    EXPECT_EQ(f[9], 10);
    EXPECT_EQ(f[10], 0);
    EXPECT_EQ(f[11], 0);
    EXPECT_NEAR(f[2], 1, 1e-6); // but the axes turn

    Identity(f, 1, 2, 3);
    RotateFrame(f, 12345, 6); // unknown mode: unchanged
    float id[12];
    Identity(id, 1, 2, 3);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(f[i], id[i]);
}

TEST_F(ZMathTest, MinusOneAndOneTurnLessOneAgree) {
    for (uint8_t mode = 0; mode < 6; ++mode) {
        float a[12], b[12];
        Identity(a, 1, 2, 3);
        Identity(b, 1, 2, 3);
        // Both angles wrap to the same table index, so the results must match exactly in all six
        // modes.
        RotateFrame(a, -1, mode);
        RotateFrame(b, 131071, mode);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(a[i], b[i]) << int(mode);
    }
}

TEST_F(ZMathTest, RotateXYZIsThreeProductsInOrder) {
    float f[12], g[12];
    Identity(f, 4, 5, 6);
    Identity(g, 4, 5, 6);
    RotateXYZ(f, 1000, 20000, -7000);
    // Order matters, since rotations about different axes do not commute: modes 0, 1 and 2 follow
    // each other as x, y and z.
    RotateFrame(g, 1000, 0);
    RotateFrame(g, 20000, 1);
    RotateFrame(g, -7000, 2);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(f[i], g[i]);
}

TEST_F(ZMathTest, FrameMultiplyCarriesTranslation) {
    // A: translation (1, 0, 0); B: a quarter turn about z given by hand plus translation (0, 0, 5).
    float a[12], b[12] = {0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 5}, out[12];
    Identity(a, 1, 0, 0);
    FrameMultiply(out, a, b);
    // The translation of a is carried through b's rows: (1, 0, 0) picks the first row (0, 1, 0),
    // and adding b's own (0, 0, 5) gives (0, 1, 5).
    const float expected[12] = {0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 1, 5};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;
}

TEST_F(ZMathTest, FastSqrt) {
    struct Case {
        float v, expected, tolerance;
    } cases[] = {{4, 2, 0},
                 {0, 0, 0},
                 {65535, std::sqrt(65535.0f), 0},
                 {65536, 256, 0},    // the extra table entry
                 {1048576, 1024, 0}, // 65536 after one reduction by 16
                 {400000, 4 * std::sqrt(25000.0f), 0},
                 {2.0f, std::sqrt(2.0f), 0.012f * std::sqrt(2.0f)},
                 {0.001f, std::sqrt(0.001f), 0.05f}, // below the enlargements: coarse
                 {1e12f, 1e6f, 1e6f * 1e-6f},        // beyond the reductions: exact
                 {-4, 0, 0}};
    for (const Case& c : cases)
        EXPECT_NEAR(FastSqrt(c.v), c.expected, c.tolerance) << c.v;
    EXPECT_NEAR(FastSqrt(400000), 632.46f, 0.01f);
    EXPECT_EQ(FastSqrt(NAN), 0);
}

TEST_F(ZMathTest, Normalisations) {
    float v[3] = {3, 0, 4};
    NormalizeVector(v);
    EXPECT_NEAR(v[0], 0.6f, 1e-3);
    EXPECT_NEAR(v[2], 0.8f, 1e-3);
    // A length of zero must leave the values alone; dividing by it would spread NaN.
    float zero[4] = {0, 0, 0, 0};
    NormalizeVector(zero);
    NormalizeQuaternion(zero);
    for (float z : zero)
        EXPECT_EQ(z, 0);
    float q[4] = {0, 0, 0, 2};
    NormalizeQuaternion(q);
    EXPECT_EQ(q[3], 1);
    // Each row is scaled by its own length: 2, 5 and the root of 2.
    float rows[9] = {2, 0, 0, 0, 0, 5, 1, 1, 0};
    NormalizeRows(rows);
    EXPECT_EQ(rows[0], 1);
    EXPECT_EQ(rows[5], 1);
    EXPECT_NEAR(rows[6], 0.7071f, 2e-3);
}

TEST_F(ZMathTest, QuaternionsAndFrames) {
    float id[9];
    const float unit[4] = {0, 0, 0, 1};
    FrameFromQuaternion(id, unit);
    const float expected[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(id[i], expected[i]);

    // Axis-angle to quaternion to frame and back, through each branch of the conversion.
    struct Case {
        float axis[3];
        float angle;
    } cases[] = {{{0, 1, 0}, 0.5f},
                 {{1, 0, 0}, 3.0f},
                 {{0, 1, 0}, 3.0f},
                 {{0, 0, 1}, 3.0f},
                 {{0.6f, 0, 0.8f}, 1.2f}};
    for (const Case& c : cases) {
        float q[4], frame[9], back[4];
        QuaternionFromAxisAngle(q, c.axis, c.angle);
        EXPECT_NEAR(q[3], std::cos(c.angle / 2), 2e-3);
        FrameFromQuaternion(frame, q);
        QuaternionFromFrame(back, frame);
        // A quaternion and its negative stand for the same rotation, so the sign of their dot
        // product lines the two up before comparing.
        float sign = back[3] * q[3] + back[0] * q[0] + back[1] * q[1] + back[2] * q[2] < 0 ? -1 : 1;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(sign * back[i], q[i], 2e-2) << c.angle << " component " << i;
    }
}

} // namespace
