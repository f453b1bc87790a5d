/*
 * Pins down ZFileScan, a scanf-like reader over engine streams: what it stores, how many
 * destinations it counts and where it leaves the stream. The tests wrap a text in a memory stream,
 * scan it, and mostly drain the remainder with Rest() to see which characters were consumed. Two
 * parameterised suites cover numbers and the cutting of text to a capacity; single tests cover
 * exhausted input, unsuitable or absent destinations and literal format characters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/ZDiskFile.h"
#include "foundation/ZFileScan.h"

namespace {

struct Stream {
    explicit Stream(const std::string& text)
        : file(text.data(), static_cast<int32_t>(text.size())) {}
    // What the next read returns: the rest of the stream.
    std::string Rest() {
        std::string rest;
        // GetChar gives bytes as 0 to 255 and -1 at the end, so a high byte does not stop the
        // loop. The stream is used up afterwards.
        for (int32_t c = file.GetChar(); c >= 0; c = file.GetChar())
            rest += static_cast<char>(c);
        return rest;
    }
    ZMemFile file;
};

TEST(ZFileScan, IntAndWordConsumeCarriageReturnKeepLineFeed) {
    Stream s("  -42 abc\r\nnext");
    int32_t number = 0;
    char word[16] = "x";
    EXPECT_EQ(ZFileScan(&s.file, "%d %s", &number, word), 2);
    EXPECT_EQ(number, -42);
    EXPECT_STREQ(word, "abc");
    EXPECT_EQ(s.Rest(), "\nnext");
}

// isFloat picks the destination's type and has to agree with the format, since a destination of
// the wrong kind is not written. expected is a double so that one field serves both kinds.
struct NumberCase {
    const char* input;
    const char* format;
    bool isFloat;
    double expected;
    const char* rest;
};

void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << c.format << " on \"" << c.input << "\"";
}

class ZFileScanNumbers : public testing::TestWithParam<NumberCase> {};

TEST_P(ZFileScanNumbers, StoresValueAndLeavesTheRest) {
    const NumberCase& c = GetParam();
    Stream s(c.input);
    if (c.isFloat) {
        // No case expects -99, so the cases that expect zero also prove that the value was
        // written.
        float value = -99;
        EXPECT_EQ(ZFileScan(&s.file, c.format, &value), 1);
        EXPECT_FLOAT_EQ(value, static_cast<float>(c.expected));
    } else {
        int32_t value = -99;
        EXPECT_EQ(ZFileScan(&s.file, c.format, &value), 1);
        EXPECT_EQ(value, static_cast<int32_t>(c.expected));
    }
    EXPECT_EQ(s.Rest(), c.rest);
}

// In "1-f" the digits 1 and f give 0x1f, 31, and the minus makes it -31. In "--5" the second minus
// ends the number before any digit, which gives 0. A value too large for 32 bits stops at the
// largest one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZFileScanNumbers,
    testing::Values(NumberCase{"3.5.1", "%f", true, 3.5, ".1"},
                    NumberCase{"-1F ", "%x", false, -31, " "},
                    NumberCase{"ff", "%X", false, 255, ""},
                    NumberCase{"1-f", "%x", false, -31, ""}, // a '-' anywhere marks negative
                    NumberCase{"\t\n 17x", "%u", false, 17, "x"},
                    NumberCase{"--5", "%d", false, 0, "-5"}, // only a first '-' is collected
                    NumberCase{"99999999999", "%d", false, 2147483647, ""},
                    NumberCase{"-0.25e3", "%g", true, -0.25, "e3"}, // no exponent form
                    NumberCase{"", "%d", false, 0, ""},             // exhausted: zero
                    NumberCase{"", "%f", true, 0, ""}));

TEST(ZFileScan, RestOfLineKeepsSpacesStopsAtTab) {
    Stream s("a b\tc");
    char text[16];
    // Here %n reads text up to the tab; in standard scanf it would store a character count.
    EXPECT_EQ(ZFileScan(&s.file, "%n", text), 1);
    EXPECT_STREQ(text, "a b");
    EXPECT_EQ(s.Rest(), "\tc");
}

TEST(ZFileScan, NumbersStopAt127Characters) {
    std::string digits(200, '1');
    Stream s(digits);
    int32_t value = 0;
    ZFileScan(&s.file, "%d", &value);
    EXPECT_EQ(s.Rest().size(), 200u - 127u);
}

TEST(ZFileScan, ExhaustedStreamStoresEmptyText) {
    Stream s("   ");
    char text[8] = "old";
    int32_t number = 5;
    // Both conversions count although nothing was left to read, so the result cannot serve as an
    // end-of-file test.
    EXPECT_EQ(ZFileScan(&s.file, "%s%d", text, &number), 2);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(number, 0);
}

TEST(ZFileScan, WrongKindOfDestinationIsNotWrittenButConsumed) {
    Stream s("12 34");
    float wrong = 7;
    int32_t right = 0;
    // The 12 is read and dropped, which keeps the second conversion lined up with 34; only the
    // stored value is counted.
    EXPECT_EQ(ZFileScan(&s.file, "%d %d", &wrong, &right), 1);
    EXPECT_EQ(wrong, 7);
    EXPECT_EQ(right, 34);
}

TEST(ZFileScan, ConversionsWithoutDestinationStillRead) {
    Stream s("1 2 3");
    int32_t a = 0;
    EXPECT_EQ(ZFileScan(&s.file, "%d %d %d", &a), 1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(s.Rest(), "");
}

TEST(ZFileScan, OtherFormatCharactersMatchNothing) {
    Stream s("5,6");
    int32_t a = 0, b = 0;
    // Neither the comma nor "%%" reads anything, so the second number stops at the comma.
    EXPECT_EQ(ZFileScan(&s.file, "%d,%%%d", &a, &b), 2);
    EXPECT_EQ(a, 5);
    // No digit was collected, yet the zero is stored and counted.
    EXPECT_EQ(b, 0);
    EXPECT_EQ(s.Rest(), ",6");
}

// Text is cut so that the terminator fits and a two-byte character is never split.
struct CutCase {
    std::string input;
    // Counts the terminator too: 4 leaves room for three bytes of text.
    size_t capacity;
    std::string stored;
};

void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.input.size() << " bytes into " << c.capacity;
}

class ZFileScanCut : public testing::TestWithParam<CutCase> {};

TEST_P(ZFileScanCut, CutsOnCharacterBoundary) {
    const CutCase& c = GetParam();
    Stream s(c.input + " tail");
    char buffer[32];
    // The fill shows up any write past the capacity in the loop below.
    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(ZFileScan(&s.file, "%s", ZScanText(buffer, c.capacity)), 1);
    // With capacity 0 not even a terminator is written, so the buffer cannot be read as a string.
    if (c.capacity > 0) {
        EXPECT_EQ(std::string(buffer), c.stored);
    }
    // Nothing beyond the capacity is touched, and the over-long word is consumed whole.
    for (size_t i = c.capacity; i < sizeof buffer; ++i)
        EXPECT_EQ(buffer[i], 'Z');
    EXPECT_EQ(s.Rest(), " tail");
}

// The two-byte cases at work: capacity 4 leaves three bytes, so the first pair fits and the second
// would be split. For "a" and a pair, capacity 3 leaves two bytes, and the lead byte is dropped
// rather than stored alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZFileScanCut,
    testing::Values(CutCase{"abcdef", 4, "abc"}, CutCase{"abc", 4, "abc"},
                    CutCase{"\xB0\xA1\xB0\xA2", 4, "\xB0\xA1"}, // second character needs 2 more
                    CutCase{"\xB0\xA1\xB0\xA2", 5, "\xB0\xA1\xB0\xA2"},
                    CutCase{"a\xB0\xA1", 3, "a"}, CutCase{"a\xB0\xA1", 4, "a\xB0\xA1"},
                    CutCase{"abc", 1, ""}, CutCase{"abc", 0, ""}));

TEST(ZFileScan, ArrayDestinationCarriesItsSize) {
    Stream s("0123456789");
    char small[4];
    ZFileScan(&s.file, "%s", small);
    EXPECT_STREQ(small, "012");
}

TEST(ZFileScan, SuccessiveCallsWalkLines) {
    Stream s("key1 10\r\nkey2 20\r\n");
    char key[8];
    int32_t v = 0;
    ZFileScan(&s.file, "%s %d", key, &v);
    EXPECT_STREQ(key, "key1");
    EXPECT_EQ(v, 10);
    // The first call left the line feed in the stream; %s skips it as leading white space.
    ZFileScan(&s.file, "%s %d", key, &v);
    EXPECT_STREQ(key, "key2");
    EXPECT_EQ(v, 20);
}

} // namespace
