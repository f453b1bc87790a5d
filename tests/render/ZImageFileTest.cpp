#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>

#include "render/ZImageDecoders.h"
#include "tests/render/ImageFixtures.h"
#include "tests/support/TestSupport.h"

using dusk::test::ReadFile;
using dusk::test::TestData;

namespace {

using JpegDecoderOutsideData = dusk::test::OutsideData;

using BmpSuiteOutsideData = dusk::test::OutsideData;

std::unique_ptr<ZBitmap> Decode(const std::string& bytes, bool jpeg = false) {
    auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    return std::unique_ptr<ZBitmap>(jpeg ? ZDecodeJpeg(data, bytes.size())
                                         : ZDecodeBmp(data, bytes.size()));
}

// Blue, green, red of a pixel, through the palette for 8-bit images.
uint32_t Colour(const ZBitmap& b, int x, int y) {
    const uint8_t* p = b.Row(y);
    if (b.BitCount() == 8) {
        const ZRgbQuad& c = b.Palette()[p[x]];
        return uint32_t(c.blue) | uint32_t(c.green) << 8 | uint32_t(c.red) << 16;
    }
    p += x * (b.BitCount() / 8);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

// Every file of the good set either loads as one of the layouts kept, or is refused.
TEST_F(BmpSuiteOutsideData, EveryFileLoadsRightOrIsRefused) {
    const std::map<std::string, int> kept = {
        {"pal8.bmp", 8},        {"pal8-0.bmp", 8}, {"pal8gs.bmp", 8},    {"pal8nonsquare.bmp", 8},
        {"pal8v4.bmp", 8},      {"pal8v5.bmp", 8}, {"pal8w124.bmp", 8},  {"pal8w125.bmp", 8},
        {"pal8w126.bmp", 8},    {"rgb24.bmp", 24}, {"rgb24pal.bmp", 24}, {"rgb32.bmp", 32},
        {"rgb32bfdef.bmp", 32},
    };
    const char* refused[] = {"pal1.bmp",        "pal1bg.bmp",    "pal1wb.bmp",       "pal4.bmp",
                             "pal4gs.bmp",      "pal4rle.bmp",   "pal8os2.bmp",      "pal8rle.bmp",
                             "pal8topdown.bmp", "rgb16-565.bmp", "rgb16-565pal.bmp", "rgb16.bmp",
                             "rgb16bfdef.bmp",  "rgb32bf.bmp"};
    for (const char* name : refused)
        EXPECT_FALSE(Decode(ReadFile(TestData(std::string("bmp/g/") + name)))) << name;

    std::map<std::string, std::unique_ptr<ZBitmap>> images;
    for (const auto& [name, bits] : kept) {
        std::string bytes = ReadFile(TestData("bmp/g/" + name));
        ASSERT_FALSE(bytes.empty()) << name;
        images[name] = Decode(bytes);
        ASSERT_TRUE(images[name]) << name;
        EXPECT_EQ(images[name]->BitCount(), bits) << name;
    }

    // The palette files are one picture: same colours wherever they are stored.
    const ZBitmap& pal8 = *images["pal8.bmp"];
    EXPECT_EQ(pal8.Width(), 127);
    EXPECT_EQ(pal8.Height(), 64);
    for (const char* name : {"pal8-0.bmp", "pal8v4.bmp", "pal8v5.bmp"})
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 127; ++x)
                ASSERT_EQ(Colour(*images[name], x, y), Colour(pal8, x, y)) << name;
    // And the direct-colour files another.
    const ZBitmap& rgb24 = *images["rgb24.bmp"];
    for (const char* name : {"rgb24pal.bmp", "rgb32.bmp", "rgb32bfdef.bmp"})
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 127; ++x)
                ASSERT_EQ(Colour(*images[name], x, y), Colour(rgb24, x, y)) << name;

    // Orientation: the top-down file stores rows in picture order, so its raw rows are what
    // the bottom-up file must give, first row at the top.
    const std::string topDown = ReadFile(TestData("bmp/g/pal8topdown.bmp"));
    const size_t offset = 1062, stride = 128;
    for (int y = 0; y < 64; ++y)
        ASSERT_EQ(std::memcmp(pal8.Row(y), topDown.data() + offset + y * stride, 127), 0)
            << "row " << y;
    // Odd widths keep their padding apart from their pixels.
    const ZBitmap& w125 = *images["pal8w125.bmp"];
    EXPECT_EQ(w125.Width(), 125);
    EXPECT_EQ(w125.stride, 128);
}

TEST(BmpDecoder, RefusesAbsurdHeaders) {
    const std::string good = fixtures::MakeBmp(4, 4, 8);
    auto patched = [&](size_t at, uint32_t value, int bytes = 4) {
        std::string s = good;
        if (bytes == 4)
            fixtures::Put32(s, at, value);
        else
            fixtures::Put16(s, at, uint16_t(value));
        return s;
    };
    ASSERT_TRUE(Decode(good));
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"file header only", good.substr(0, 14)},
        {"pixels cut short", good.substr(0, good.size() - 20)},
        {"pixel offset past the end", patched(10, 0xFFFFFF00u)},
        {"pixel offset before the header", patched(10, 4)},
        {"header size past the end", patched(14, 0x7FFFFFF0)},
        {"core header", patched(14, 12)},
        {"huge width", patched(18, 0x7FFFFFFF)},
        {"width overflowing a row", patched(18, 0x40000001)},
        {"negative width", patched(18, 0xFFFFFFF0u)},
        {"huge height", patched(22, 0x7FFFFFFF)},
        {"top-down", patched(22, 0xFFFFFFFCu)},
        {"zero height", patched(22, 0)},
        {"1-bit", patched(28, 1, 2)},
        {"4-bit", patched(28, 4, 2)},
        {"16-bit", patched(28, 16, 2)},
        {"odd bit count", patched(28, 7, 2)},
        {"run-length", patched(30, 1)},
        {"bit fields on 8 bits", patched(30, 3)},
        {"colour count above 256", patched(46, 257)},
        {"colour count 2^24", patched(46, 1u << 24)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(Decode(c.bytes)) << c.what;

    // A 24-bit file with a colour count copies no palette and does not trust the count.
    std::string rgb = fixtures::MakeBmp(3, 3, 24);
    fixtures::Put32(rgb, 46, 0xFFFFFFFFu);
    auto image = Decode(rgb);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Palette(), nullptr);
    // A palette that would run past the end of the file is refused.
    std::string shortPalette = fixtures::MakeBmp(1, 1, 8, 16);
    fixtures::Put32(shortPalette, 46, 200);
    EXPECT_FALSE(Decode(shortPalette));
    // The final row may lack its padding.
    std::string unpadded = fixtures::MakeBmp(3, 2, 24);
    EXPECT_TRUE(Decode(unpadded.substr(0, unpadded.size() - 3)));
}

// Damaged streams made from pictures encoded here: each is refused, whether the library warns of
// corrupt data, says nothing (an arithmetic-coded scan that stops early) or would have to give
// far more pixels than the data can hold.
TEST(JpegDecoder, DamagedStreamsAreRefused) {
    const std::string huffman = fixtures::MakeJpeg(64, 48, 3);
    const std::string arithmetic = fixtures::MakeJpeg(64, 128, 3, true);
    // Whole streams of either coding, in sizes that end inside a row of blocks, still load.
    for (bool arith : {false, true})
        for (auto [w, h] : {std::pair{8, 8}, {33, 70}, {64, 128}, {200, 16}, {17, 300}})
            for (int channels : {1, 3})
                EXPECT_TRUE(Decode(fixtures::MakeJpeg(w, h, channels, arith), true))
                    << w << "x" << h << " channels " << channels << " arithmetic " << arith;
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"scan cut short: premature end of data segment", fixtures::JpegScanCutShort(huffman)},
        {"scan garbled: bad Huffman codes", fixtures::JpegScanGarbled(huffman)},
        {"arithmetic-coded scan cut short, no warning", fixtures::JpegScanCutShort(arithmetic)},
        {"frame header declaring 16384 x 5461", fixtures::JpegDeclaring(huffman, 16384, 5461)},
        {"arithmetic frame header declaring 16384 x 5461",
         fixtures::JpegDeclaring(arithmetic, 16384, 5461)},
    };
    for (const auto& c : cases) {
        EXPECT_LT(c.bytes.size(), 4096u) << c.what;
        EXPECT_FALSE(Decode(c.bytes, true)) << c.what;
    }
}

TEST_F(JpegDecoderOutsideData, MatchesTheReferenceDecodePixelForPixel) {
    auto image = Decode(ReadFile(TestData("jpeg/testorig.jpg")), true);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->BitCount(), 24);
    // Binary PPM: "P6\n<w> <h>\n255\n" then red, green, blue.
    const std::string ppm = ReadFile(TestData("jpeg/current__testorig.islow.ppm"));
    int w = 0, h = 0, maxval = 0, consumed = 0;
    ASSERT_EQ(std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &w, &h, &maxval, &consumed), 3);
    const size_t start = size_t(consumed) + 1;
    ASSERT_EQ(image->Width(), w);
    ASSERT_EQ(image->Height(), h);
    ASSERT_EQ(ppm.size(), start + size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = image->Row(y) + x * 3;
            const uint8_t* q =
                reinterpret_cast<const uint8_t*>(ppm.data()) + start + (size_t(y) * w + x) * 3;
            ASSERT_EQ(p[0], q[2]) << x << "," << y;
            ASSERT_EQ(p[1], q[1]) << x << "," << y;
            ASSERT_EQ(p[2], q[0]) << x << "," << y;
        }
}

TEST_F(JpegDecoderOutsideData, RefusesTruncatedAndCorruptData) {
    const std::string whole = ReadFile(TestData("jpeg/testorig.jpg"));
    for (size_t keep :
         {size_t(0), size_t(2), size_t(100), size_t(600), whole.size() / 2, whole.size() - 10})
        EXPECT_FALSE(Decode(whole.substr(0, keep), true)) << keep;
    EXPECT_FALSE(Decode("not a picture at all", true));
    std::string garbled = whole;
    for (size_t i = 700; i < garbled.size() - 2; i += 37)
        garbled[i] = char(0xFF);
    // Whatever the garbled stream decodes to, nothing breaks; a clean result is allowed only
    // with the file's size.
    auto image = Decode(garbled, true);
    if (image) {
        EXPECT_EQ(image->Width(), 227);
    }
    auto grey = Decode(fixtures::MakeJpeg(9, 5, 1), true);
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->BitCount(), 8);
    EXPECT_EQ(grey->stride, 12);
}

} // namespace
