/*
 * Checks the little-endian byte reader: sequential reads move a position, reads at an offset do
 * not, and a read that does not fit gives zero and turns Ok() false. Range hands out a second
 * reader whose own Ok() tells whether the range fitted.
 */
#include "foundation/ZByteReader.h"

#include <gtest/gtest.h>

#include <vector>

TEST(ZByteReaderTest, ReadsLittleEndianValuesInOrder) {
    const std::vector<uint8_t> bytes = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34,
                                        0x12, 0x00, 0x00, 0x80, 0x3f};
    ZByteReader r(bytes);
    EXPECT_EQ(r.U8(), 0x01);
    EXPECT_EQ(r.U16(), 0x1234);
    EXPECT_EQ(r.U32(), 0x12345678u);
    EXPECT_FLOAT_EQ(r.F32(), 1.0f);
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.Remaining(), 0u);
}

TEST(ZByteReaderTest, AShortReadGivesZeroStaysPutAndFails) {
    const std::vector<uint8_t> bytes = {0xff, 0xff, 0xff};
    ZByteReader r(bytes);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.Position(), 0u);
    uint8_t out[4] = {9, 9, 9, 9};
    EXPECT_FALSE(r.Read(out, 4));
    // The old 9 is overwritten, so a caller that ignores the result does not go on with stale
    // bytes.
    EXPECT_EQ(out[0], 0);
    EXPECT_TRUE(r.Span(4).empty());
}

TEST(ZByteReaderTest, RangesAndSeeksStayInsideTheSpan) {
    const std::vector<uint8_t> bytes(16, 7);
    ZByteReader r(bytes);
    EXPECT_TRUE(r.Range(8, 8).Ok());
    EXPECT_EQ(r.Range(8, 8).Size(), 8u);
    EXPECT_FALSE(r.Range(9, 8).Ok());
    // SIZE_MAX + 2 wraps to 1, so a check that simply added offset and size would accept this
    // range.
    EXPECT_FALSE(r.Range(SIZE_MAX, 2).Ok());
    // One past the last byte is a valid position: the end.
    EXPECT_TRUE(r.Seek(16));
    EXPECT_FALSE(r.Seek(17));
    EXPECT_EQ(r.Position(), 16u);
    EXPECT_FALSE(ZByteReader(nullptr, 5).Fits(1));
}

TEST(ZByteReaderTest, ReadsAtAnOffsetLeaveThePositionAlone) {
    const std::vector<uint8_t> bytes = {0x01, 0x02, 0xFE, 0xFF, 0x00, 0x00, 0x80, 0x3F};
    ZByteReader r(bytes);
    r.Skip(1);
    // Offsets count from the start of the span, not from the position 1 left by Skip.
    EXPECT_EQ(r.U16At(0), 0x0201);
    EXPECT_EQ(r.I16At(2), -2);
    EXPECT_EQ(r.F32At(4), 1.0f);
    EXPECT_EQ(r.U8At(7), 0x3F);
    EXPECT_EQ(r.Position(), 1u);
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.I32At(6), 0); // runs past the end
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.Position(), 1u);
}
