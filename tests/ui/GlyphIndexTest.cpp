// The glyph index of the two fonts' repertoire.
#include <gtest/gtest.h>

#include "ui/ZGlyphIndex.h"

namespace {

struct IndexCase {
    uint32_t code;
    bool fullWidth;
    int32_t index;
};

TEST(GlyphIndex, CodesOfEveryRangeAndOutsideIt) {
    const IndexCase cases[] = {
        {' ', false, 0},       {'A', false, 33},
        {'~', false, 94},      {127, false, 0},
        {31, false, 0},        {0xA1A0, false, 96},
        {0xA1A1, false, 97},   {0xACFF, false, 1247},
        {0xADA0, false, 1248}, // lead byte 0xAD reads the first Hangul row
        {0xB0A0, false, 1248}, {0xB0A1, false, 1249},
        {0xC8FE, false, 3646}, {0xC8FF, false, 3647},
        {0xCAA1, false, 0}, // Hanja
        {0xB141, false, 0},    {0xA141, false, 0},
        {0xC89F, false, 0}, // extended codes
        {0xAEA1, false, 0},    {0xC9A1, false, 0},
        {0xFEFE, false, 0},    {'A', true, 0xA3 * 96 + 0xC1 - 15520},
        {0xB0A1, true, 1249},
    };
    for (const IndexCase& c : cases)
        EXPECT_EQ(ZGlyphIndex(c.code, c.fullWidth), c.index) << std::hex << c.code;
}

TEST(GlyphIndex, CharactersOfCp949Text) {
    const char text[] = "a\xB0\xA1\xB1";
    ZCharacter c = ZNextCharacter(text);
    EXPECT_EQ(c.code, 'a');
    EXPECT_EQ(c.length, 1);
    c = ZNextCharacter(text + 1);
    EXPECT_EQ(c.code, 0xB0A1u);
    EXPECT_EQ(c.length, 2);
    // Half a character at the end ends the text.
    EXPECT_EQ(ZNextCharacter(text + 3).length, 0);
    EXPECT_EQ(ZNextCharacter("").length, 0);
}

} // namespace
