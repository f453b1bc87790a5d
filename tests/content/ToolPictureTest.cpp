// The tools' picture writers, read back by the engine's BMP decoder and by zlib.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>
#include <zlib.h>

#include "render/ZBitmap.h"
#include "render/ZImageDecoders.h"
#include "tools/picture/ToolBmp.h"
#include "tools/picture/ToolPng.h"

namespace {

// PNG stores its numbers with the highest byte first, whatever the machine's own order.
uint32_t BigEndian(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

TEST(ToolPicture, BmpOfEightAndTwentyFourBitsReadsBackWhole) {
    // An odd width, so rows are padded.
    toolbmp::Picture eight{5, 3, 8, {}, {}};
    // The values run from 0 to 14 * 17 = 238, so no two pixels are alike and a swapped row or
    // column would show.
    for (int i = 0; i < 15; ++i)
        eight.pixels.push_back(uint8_t(i * 17));
    for (int c = 0; c < 256; ++c)
        eight.palette.insert(eight.palette.end(), {uint8_t(c), uint8_t(255 - c), uint8_t(c / 2)});
    std::vector<uint8_t> bytes = toolbmp::EncodeBmp(eight);
    std::unique_ptr<ZBitmap> read(ZDecodeBmp(bytes.data(), bytes.size()));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->Width(), 5);
    ASSERT_EQ(read->Height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const uint8_t index = read->Row(y)[x];
            EXPECT_EQ(index, eight.pixels[size_t(y * 5 + x)]);
            // Green falls as the index rises, so index 17 must find 238. This shows that the
            // palette was read back along with the indices.
            EXPECT_EQ(read->Palette()[index].green, 255 - index);
        }
    toolbmp::Picture colour{3, 2, 24, {}, {}};
    // Three pixels make rows of 9 bytes, which BMP pads to 12, so padding is tested at this depth
    // too.
    for (int i = 0; i < 18; ++i)
        colour.pixels.push_back(uint8_t(i * 13));
    bytes = toolbmp::EncodeBmp(colour);
    read.reset(ZDecodeBmp(bytes.data(), bytes.size()));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->BitCount(), 24);
    for (int y = 0; y < 2; ++y)
        EXPECT_EQ(std::memcmp(read->Row(y), &colour.pixels[size_t(y) * 9], 9), 0) << y;
    // Pictures whose sizes do not agree with their pixels are not written.
    toolbmp::Picture wrong{4, 4, 8, std::vector<uint8_t>(15), {}};
    // Four by four needs 16 bytes and gets 15.
    EXPECT_TRUE(toolbmp::EncodeBmp(wrong).empty());
    // Here 32 bytes do match 16 bits a pixel, so it is the depth that is refused.
    wrong = {4, 4, 16, std::vector<uint8_t>(32), {}};
    EXPECT_TRUE(toolbmp::EncodeBmp(wrong).empty());
}

TEST(ToolPicture, PngHoldsThePixelsUnderItsHeader) {
    const int w = 7, h = 4;
    for (int channels : {3, 4}) {
        std::vector<uint8_t> pixels;
        for (int i = 0; i < w * h * channels; ++i)
            pixels.push_back(uint8_t(i * 7 + channels));
        const std::vector<uint8_t> png = toolpng::EncodePng(pixels, w, h, channels);
        // The signature's 8 bytes and the header chunk's 25 (length 4, type 4, data 13, checksum
        // 4) make 33, where the next chunk starts.
        ASSERT_GT(png.size(), 33u);
        EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
        EXPECT_EQ(std::memcmp(png.data() + 12, "IHDR", 4), 0);
        EXPECT_EQ(BigEndian(png.data() + 16), uint32_t(w));
        EXPECT_EQ(BigEndian(png.data() + 20), uint32_t(h));
        // Colour type 6 is RGB with alpha, 2 is plain RGB.
        EXPECT_EQ(png[25], channels == 4 ? 6 : 2);
        const size_t idat = 33;
        ASSERT_EQ(std::memcmp(png.data() + idat + 4, "IDAT", 4), 0);
        const uint32_t length = BigEndian(png.data() + idat);
        // One filter byte goes before each row: (7 * 3 + 1) * 4 = 88 bytes for three channels.
        std::vector<uint8_t> raw(size_t((w * channels + 1) * h));
        uLongf rawSize = uLongf(raw.size());
        // The whole compressed stream must sit in this one chunk, or unpacking fails.
        ASSERT_EQ(uncompress(raw.data(), &rawSize, png.data() + idat + 8, length), Z_OK);
        ASSERT_EQ(rawSize, raw.size());
        for (int y = 0; y < h; ++y) {
            EXPECT_EQ(raw[size_t(y * (w * channels + 1))], 0); // no filter
            EXPECT_EQ(std::memcmp(&raw[size_t(y * (w * channels + 1) + 1)],
                                  &pixels[size_t(y * w * channels)], size_t(w * channels)),
                      0);
        }
    }
    EXPECT_TRUE(toolpng::EncodePng(std::vector<uint8_t>(10), 2, 2, 3).empty());
    // No pixels do agree with a width of 0, so the empty side itself is refused.
    EXPECT_TRUE(toolpng::EncodePng({}, 0, 2, 3).empty());
}

} // namespace
