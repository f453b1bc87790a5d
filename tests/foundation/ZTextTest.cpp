/*
 * Checks comparison and lowering that fold just the letters A to Z, so that bytes of multi-byte
 * text stay distinct.
 */
#include <gtest/gtest.h>

#include "foundation/ZText.h"

TEST(ZEqualsNoCase, IgnoresAsciiCaseOnly) {
    EXPECT_TRUE(ZEqualsNoCase("DirectInput", "directinput"));
    EXPECT_TRUE(ZEqualsNoCase("DATA/Script/_duskhall.scp", "data/script/_DUSKHALL.SCP"));
    EXPECT_TRUE(ZEqualsNoCase("", ""));
    EXPECT_FALSE(ZEqualsNoCase("Direct", "DirectInput"));
    EXPECT_FALSE(ZEqualsNoCase("DirectInput", "Direct"));
    // 0xC7 and 0xE7 differ by 0x20, just as 'A' and 'a' do, so folding by that bit alone would
    // match them.
    EXPECT_FALSE(ZEqualsNoCase("\xC7\xD1", "\xE7\xD1")); // a lead byte is not a letter
    EXPECT_FALSE(ZEqualsNoCase("[", "{"));               // 0x5B and 0x7B are not letters
    EXPECT_FALSE(ZEqualsNoCase(nullptr, "x"));
    EXPECT_FALSE(ZEqualsNoCase("x", nullptr));
    EXPECT_FALSE(ZEqualsNoCase(nullptr, nullptr));
}

TEST(ZEqualsNoCase, OverALengthComparesEveryByte) {
    // The zero at index 3 does not end the comparison; index 4 decides, here and in the next line.
    EXPECT_TRUE(ZEqualsNoCase("Key\0A", "kEY\0a", 5));
    EXPECT_FALSE(ZEqualsNoCase("Key\0A", "kEY\0b", 5));
    EXPECT_TRUE(ZEqualsNoCase("Keyboard", "KEYpad", 3)); // only the first three bytes
    EXPECT_TRUE(ZEqualsNoCase("", "", 0));
    EXPECT_FALSE(ZEqualsNoCase(nullptr, "", 0));
    EXPECT_EQ(ZLowerAscii('Q'), 'q');
    EXPECT_EQ(ZLowerAscii('\xC7'), '\xC7');
    EXPECT_EQ(ZLowerAscii('@'), '@');
}
