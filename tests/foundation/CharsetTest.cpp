#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "foundation/ZText.h"

// Korean literals in the sources come out as the CP949 bytes the data holds, whichever compiler
// built them.
TEST(Charset, KoreanLiteralsAreCp949) {
    EXPECT_STREQ("유저", "\xC0\xAF\xC0\xFA");
    EXPECT_STREQ(R"(초기화)", "\xC3\xCA\xB1\xE2\xC8\xAD");
    EXPECT_EQ(std::strlen("카메라"), 6u);
}

// The cut looks back from the limit only; it must agree with reading the text from its start,
// where a byte of 0x80 or more begins a two-byte character.
TEST(Charset, CutOnACharacterBoundaryAgreesWithAFullWalk) {
    auto walk = [](const std::string& t, size_t limit) {
        size_t i = 0;
        while (i < t.size()) {
            size_t step = (static_cast<unsigned char>(t[i]) >= 0x80 && i + 1 < t.size()) ? 2 : 1;
            if (i + step > limit)
                break;
            i += step;
        }
        return i;
    };
    std::mt19937 random(11);
    // Mostly high bytes, with second bytes in the letter range as CP949 has them.
    const char alphabet[] = {'\xB0', '\xA1', '\xC8', 'A', 'z', 'x', '\x81', '\xFE'};
    for (int n = 0; n < 2000; ++n) {
        std::string t(random() % 24, ' ');
        for (char& c : t)
            c = alphabet[random() % sizeof alphabet];
        for (size_t limit = 0; limit <= t.size() + 1; ++limit)
            ASSERT_EQ(ZCp949Fit(t.data(), t.size(), limit), walk(t, limit)) << t << " " << limit;
    }
    EXPECT_EQ(ZCp949Fit("\xB0\xA1\xB0\xA1", 4, 3), 2u);
    EXPECT_EQ(ZCp949Fit("a\xB0\xA1", 3, 2), 1u);
    EXPECT_EQ(ZCp949Fit("\xB0Aa", 3, 1), 0u) << "a letter can be a second byte";
}
