/*
 * Feeds small hand-written tables to the particle kind parser and checks what it keeps, cuts down
 * or refuses. A table is a count followed by one record per kind: name, capacity, 23 values and a
 * blend mode. The two helpers build well-formed records, which the tests join, cut short or
 * replace with extreme numbers. Parsing comes before any lookup, and a refused table must leave no
 * kinds and give a reason.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "objects/ZParticleKinds.h"

namespace dusk::test {
namespace {

// The fixed 50 is the capacity and the closing 0 the blend mode, so values must hold exactly 23
// numbers for the record to be whole.
std::string Line(const std::string& name, const std::string& values) {
    return name + " 50 " + values + " 0\n";
}

// 23 numbers, all v.
std::string Values(const char* v) {
    std::string out;
    for (int i = 0; i < 23; ++i)
        out += std::string(i ? " " : "") + v;
    return out;
}

TEST(ParticleKinds, ReadsTheKindsTheCountAnnounces) {
    // The count line ends in CR LF and the records in LF alone, so both line endings are covered.
    const std::string text = "2\r\n" + Line("Spark", Values("1.5")) + Line("steam", Values("2"));
    ZParticleKinds kinds;
    ASSERT_TRUE(kinds.Parse(text.data(), text.size()));
    ASSERT_EQ(kinds.Count(), 2);
    EXPECT_STREQ(kinds.At(0).name, "Spark");
    EXPECT_EQ(kinds.At(0).capacity, 50);
    EXPECT_FLOAT_EQ(kinds.At(0).values[ZParticleKind::kSizeRange], 1.5f);
    EXPECT_FLOAT_EQ(kinds.At(1).values[0], 2.0f);
    // Names are found ignoring case; an unknown name is the first kind.
    EXPECT_EQ(kinds.Find("STEAM"), 1);
    EXPECT_EQ(kinds.Find("spark"), 0);
    // An unknown name gives the same index as "spark", so a caller can't tell a miss from a hit on
    // the first kind.
    EXPECT_EQ(kinds.Find("smoke"), 0);
    EXPECT_EQ(kinds.Find(nullptr), 0);
}

// The count is only an upper limit: whole records are kept and a cut one is dropped. With a count
// of 2, "b 10 1 2 3" has three of its 23 values, so just "a" remains. With no whole record the
// table is refused.
TEST(ParticleKinds, DamagedTablesAreBoundedOrRefused) {
    const std::string longName(80, 'k');
    struct Case {
        const char* what;
        std::string text;
        bool ok;
        int count;
    } cases[] = {
        {"empty", "", false, 0},
        {"no count", "spark 1 2 3", false, 0},
        {"negative count", "-3\n" + Line("a", Values("1")), false, 0},
        {"count beyond the data", "1000000\n" + Line("a", Values("1")), true, 1},
        {"kind cut off by the end", "2\n" + Line("a", Values("1")) + "b 10 1 2 3", true, 1},
        {"count only", "3\n", false, 0},
        {"long name", "1\n" + Line(longName, Values("1")), true, 1},
        {"not numbers", "1\n" + Line("a", Values("x")), true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZParticleKinds kinds;
        std::string reason;
        EXPECT_EQ(kinds.Parse(c.text.data(), c.text.size(), &reason), c.ok);
        EXPECT_EQ(kinds.Count(), c.count);
        if (!c.ok)
            EXPECT_FALSE(reason.empty());
        // Strictly less, which leaves room for the terminating zero; the 80-letter name tests
        // this.
        for (int i = 0; i < kinds.Count(); ++i)
            EXPECT_LT(std::string(kinds.At(i).name).size(), ZParticleKind::kNameBytes);
    }
}

TEST(ParticleKinds, OutOfRangeNumbersAreClamped) {
    // Capacity 999999, then six odd values and seventeen 7s make the 23, so the last 5 lands in
    // the blend mode.
    const std::string text = "1\nwild 999999 nan inf -inf 1e30 -1e30 1e-50 " +
                             std::string("7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 5\n");
    ZParticleKinds kinds;
    ASSERT_TRUE(kinds.Parse(text.data(), text.size()));
    const ZParticleKind& k = kinds.At(0);
    EXPECT_EQ(k.capacity, ZParticleKinds::kMaxParticles);
    EXPECT_EQ(k.values[0], 0.0f); // not a number
    EXPECT_EQ(k.values[1], ZParticleKinds::kLargestValue);
    EXPECT_EQ(k.values[2], -ZParticleKinds::kLargestValue);
    EXPECT_EQ(k.values[3], ZParticleKinds::kLargestValue);
    EXPECT_EQ(k.values[4], -ZParticleKinds::kLargestValue);
    // This also covers 1e-50, which is too small for a normal float and has no exact check above.
    for (float v : k.values)
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(k.blend, 0); // only 0 and 1 are modes
}

TEST(ParticleKinds, AMissingFileIsRefusedClearly) {
    ZParticleKinds kinds;
    std::string reason;
    EXPECT_FALSE(kinds.Load("no/such/setparti.ini", &reason));
    EXPECT_EQ(kinds.Count(), 0);
    EXPECT_NE(reason.find("missing"), std::string::npos);
}

} // namespace
} // namespace dusk::test
