/*
 * Checks that a seed fixes the sequence and that ranged draws stay within half-open bounds; the
 * fixed seeds make each run see the same numbers.
 */
#include <gtest/gtest.h>

#include <array>

#include "foundation/ZRandom.h"

TEST(Random, SameSeedSameNumbersOtherSeedOtherNumbers) {
    ZRandom a(7), b(7), c(8);
    int differ = 0;
    for (int i = 0; i < 100; ++i) {
        const uint32_t x = a.Next();
        EXPECT_EQ(x, b.Next());
        differ += x != c.Next();
    }
    // Two seeds may agree by chance, so up to nine equal draws in 100 are accepted.
    EXPECT_GT(differ, 90);
    a.Seed(7);
    b.Seed(7);
    EXPECT_EQ(a.Next(), b.Next());
    EXPECT_EQ(a.SeedValue(), 7u);
}

TEST(Random, RangesStayInsideTheirBoundsAndCoverThem) {
    ZRandom r(123);
    std::array<int, 10> seen{};
    for (int i = 0; i < 10000; ++i) {
        const int32_t v = r.NextInt(10);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 10);
        ++seen[static_cast<size_t>(v)];
        const float f = r.NextFloat();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
        const float g = r.NextRange(-2.0f, 3.0f);
        ASSERT_GE(g, -2.0f);
        ASSERT_LT(g, 3.0f);
    }
    for (int count : seen)
        EXPECT_GT(count, 800); // about 1000 each
    // A bound of zero or below leaves nothing to draw and gives 0.
    EXPECT_EQ(r.NextInt(0), 0);
    EXPECT_EQ(r.NextInt(-5), 0);
}
