#include <gtest/gtest.h>

#include <cstring>

// Korean literals in the sources come out as the CP949 bytes the data holds, whichever compiler
// built them.
TEST(Charset, KoreanLiteralsAreCp949) {
    EXPECT_STREQ("유저", "\xC0\xAF\xC0\xFA");
    EXPECT_STREQ(R"(초기화)", "\xC3\xCA\xB1\xE2\xC8\xAD");
    EXPECT_EQ(std::strlen("카메라"), 6u);
}
