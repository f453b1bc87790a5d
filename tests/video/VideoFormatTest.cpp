// Mode texts, texel conversion and the screenshot file: the parts of the GL devices that need no
// display.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "devices/ZVideoDevice.h"
#include "plugin/video/ZGLContext.h"
#include "plugin/video/ZScreenshot.h"
#include "plugin/video/ZTexels.h"
#include "plugin/video/ZVideoMode.h"
#include "tests/support/TestSupport.h"
#include "tests/video/VideoPicture.h"

using namespace dusk::test;

namespace {

// Takes apart a list of texts that each end in a zero byte, up to the empty text that closes the
// list.
std::vector<std::string> SplitList(const std::string& list) {
    std::vector<std::string> out;
    const char* p = list.data();
    while (*p) {
        // The copy stops at the text's zero byte, and the step of one more passes over it.
        out.emplace_back(p);
        p += out.back().size() + 1;
    }
    return out;
}

} // namespace

// "Window" anywhere in the text asks for a window. Otherwise width and height must each be 1 to
// 8192, and a depth must be given; 8 bits is refused.
TEST(VideoMode, ParsesModeTexts) {
    struct Case {
        const char* text;
        bool ok;
        bool windowed;
        int w, h, b;
    } cases[] = {
        {"WindowMode", true, true, 0, 0, 0},
        {"MyWindow", true, true, 0, 0, 0},
        {"w640 h480 b16", true, false, 640, 480, 16},
        {"w1280 h1024 b32", true, false, 1280, 1024, 32},
        {"w800h600b24", true, false, 800, 600, 24},
        {"w8192 h8192 b32", true, false, 8192, 8192, 32},
        {"w1 h1 b16", true, false, 1, 1, 16},
        {"w8193 h480 b16", false, false, 0, 0, 0},
        {"w0 h480 b16", false, false, 0, 0, 0},
        {"w-640 h480 b16", false, false, 0, 0, 0},
        {"w640 h99999999999 b16", false, false, 0, 0, 0},
        {"w640 h480 b8", false, false, 0, 0, 0},
        {"w640 h480", false, false, 0, 0, 0},
        {"windowmode", false, false, 0, 0, 0}, // "Window" is matched as written
        {"", false, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ZVideoMode mode;
        EXPECT_EQ(ZParseVideoMode(c.text, mode), c.ok) << c.text;
        // After a refusal the fields of the mode are not compared, so the zeros in those rows are
        // only fillers.
        if (!c.ok)
            continue;
        EXPECT_EQ(mode.windowed, c.windowed) << c.text;
        EXPECT_EQ(mode.width, c.w) << c.text;
        EXPECT_EQ(mode.height, c.h) << c.text;
        EXPECT_EQ(mode.bits, c.b) << c.text;
    }
    ZVideoMode mode;
    EXPECT_FALSE(ZParseVideoMode(nullptr, mode));
}

TEST(VideoMode, ListsWindowThenEachSizeAtThreeDepths) {
    // The repeated 1280 x 1024 and the size without a width are dropped, and the rest keep their
    // order: one window text and 2 x 3 sizes make seven.
    std::string list = ZBuildVideoModeList(true, {{1280, 1024}, {640, 480}, {1280, 1024}, {0, 5}});
    EXPECT_EQ(SplitList(list),
              (std::vector<std::string>{"WindowMode", "w1280 h1024 b16", "w1280 h1024 b24",
                                        "w1280 h1024 b32", "w640 h480 b16", "w640 h480 b24",
                                        "w640 h480 b32"}));
    // The list ends with an empty text.
    EXPECT_EQ(list.substr(list.size() - 2), std::string(2, '\0'));
    // With neither window nor sizes only the closing zero byte is left.
    std::string bare = ZBuildVideoModeList(false, {});
    EXPECT_EQ(bare, std::string(1, '\0'));
    EXPECT_EQ(SplitList(ZBuildVideoModeList(false, {{640, 480}})).front(), "w640 h480 b16");
}

// The slot is the layout the texels are stored in. A colour key needs a layout with alpha: slot 2
// normally, slot 3 with DeepRgb. 32-bit images take slot 3 with or without DeepRgb.
TEST(VideoTexels, SlotFollowsDepthAndFlags) {
    EXPECT_EQ(ZTexelSlotFor(24, 0), 0);
    EXPECT_EQ(ZTexelSlotFor(8, 0), 0);
    EXPECT_EQ(ZTexelSlotFor(24, ZTex::ColourKey), 2);
    EXPECT_EQ(ZTexelSlotFor(32, 0), 3);
    EXPECT_EQ(ZTexelSlotFor(24, ZTex::DeepRgb), 1);
    EXPECT_EQ(ZTexelSlotFor(24, ZTex::DeepRgb | ZTex::ColourKey), 3);
    EXPECT_EQ(ZTexelSlotFor(32, ZTex::DeepRgb), 3);
}

TEST(VideoTexels, ColourKeyedTexelsBecomeZeroOthersGetTheAlphaBit) {
    // Key: red 31, green 0, blue 31 (magenta), as bits 23-27, 18-22 and 13-17.
    const uint32_t flags =
        ZTex::ColourKey | (31u << ZTex::KeyRedShift) | (31u << ZTex::KeyBlueShift);
    // Four texels: the key, a colour 5 below it in red and blue, a dark colour and black.
    const uint8_t rgba[] = {255, 0, 255, 255, 250, 4, 250, 255, 10, 20, 30, 255, 0, 0, 0, 255};
    uint16_t out[4] = {};
    ZPackTexels(rgba, 4, 2, flags, false, reinterpret_cast<uint8_t*>(out));
    EXPECT_EQ(out[0], 0); // the key
    EXPECT_EQ(out[1], 0); // the same top five bits: also the key
    // Each channel keeps its top five bits: 10, 20 and 30 shifted right by 3 are 1, 2 and 3. The
    // top bit marks the texel as opaque.
    EXPECT_EQ(out[2], 0x8000 | (1 << 10) | (2 << 5) | 3);
    EXPECT_EQ(out[3], 0x8000); // black is not the key
    // Without a key every texel has the top bit.
    ZPackTexels(rgba, 4, 2, 0, false, reinterpret_cast<uint8_t*>(out));
    for (uint16_t t : out)
        EXPECT_TRUE(t & 0x8000);
    // The key as a slot 2 texel is 31 << 10 | 31, without the alpha bit that drawn texels carry.
    EXPECT_EQ(ZKeyTexel(2, flags), 0x7C1Fu);
}

TEST(VideoTexels, PacksEachSlotByItsMasks) {
    const uint8_t rgba[] = {0xFF, 0x80, 0x10, 0x40};
    uint16_t t16 = 0;
    uint32_t t32 = 0;
    ZPackTexels(rgba, 1, 0, 0, true, reinterpret_cast<uint8_t*>(&t16));
    // Slot 0 is 5-6-5: 255 >> 3 = 31, 128 >> 2 = 32 and 16 >> 3 = 2.
    EXPECT_EQ(t16, (31 << 11) | (32 << 5) | 2);
    ZPackTexels(rgba, 1, 3, 0, true, reinterpret_cast<uint8_t*>(&t16));
    // Slot 3 has four bits a channel, alpha on top: 0x40 gives 4, 0xFF 15, 0x80 8 and 0x10 1.
    EXPECT_EQ(t16, (4 << 12) | (15 << 8) | (8 << 4) | 1);
    ZPackTexels(rgba, 1, 3, 0, false, reinterpret_cast<uint8_t*>(&t16));
    EXPECT_EQ(t16 >> 12, 15); // images without alpha are opaque
    ZPackTexels(rgba, 1, 1, 0, true, reinterpret_cast<uint8_t*>(&t32));
    // Slot 1 takes 32 bits a texel and keeps the channels whole; the top byte is masked off, as it
    // is not part of the check.
    EXPECT_EQ(t32 & 0xFFFFFF, 0xFF8010u);
}

TEST(VideoTexels, WidensPackedTexelsAsTheDisplayDoes) {
    const uint16_t texels[] = {0xFFFF, (25 << 11) | (40 << 5) | 12, 0x0000};
    uint32_t out[3];
    ZExpandTexels(reinterpret_cast<const uint8_t*>(texels), 3, 0, out);
    EXPECT_EQ(out[0], 0xFFFFFFFFu);
    // Channels are scaled to the full range, not just shifted: 25 of 31 becomes 206, 40 of 63
    // becomes 162 and 12 of 31 becomes 99.
    EXPECT_EQ(out[1], 0xFF000000u | (206u << 16) | (162u << 8) | 99u);
    EXPECT_EQ(out[2], 0xFF000000u); // no alpha in the slot: opaque
    const uint16_t keyed[] = {0x0000, 0x8000 | (31 << 10)};
    ZExpandTexels(reinterpret_cast<const uint8_t*>(keyed), 2, 2, out);
    EXPECT_EQ(out[0], 0u); // a keyed texel stays fully transparent
    EXPECT_EQ(out[1], 0xFFFF0000u);
    const uint16_t four[] = {(8 << 12) | (15 << 8) | (1 << 4)};
    ZExpandTexels(reinterpret_cast<const uint8_t*>(four), 1, 3, out);
    // A four-bit value fills both halves of its byte: 8 becomes 0x88, 15 0xFF and 1 0x11.
    EXPECT_EQ(out[0], (0x88u << 24) | (0xFFu << 16) | (0x11u << 8));
}

TEST(VideoTexels, DecodesPaletteTrueColourAndAlphaImages) {
    // 8-bit: 3 x 2 with a 4-byte row padding and a palette after the header.
    std::vector<uint8_t> block(sizeof(ZBitmapInfoHeader) + 256 * 4, 0);
    auto* header = reinterpret_cast<ZBitmapInfoHeader*>(block.data());
    *header = ZBitmapInfoHeader{};
    header->width = 3;
    header->height = 2;
    header->bitCount = 8;
    auto* palette = reinterpret_cast<ZRgbQuad*>(block.data() + sizeof(ZBitmapInfoHeader));
    // Palette entries are stored blue first, so this one decodes to red 3, green 2, blue 1.
    palette[7] = {1, 2, 3, 0};
    // Each row is three indices and a padding byte, the 9. Entry 9 is black, so a padding byte
    // taken for a pixel would not give the 3 expected below.
    const uint8_t pixels[] = {7, 0, 0, 9, 0, 0, 7, 9};
    ZRgbaImage image;
    ASSERT_TRUE(ZDecodeImage(header, pixels, image));
    EXPECT_EQ(image.rgba[0], 3);
    EXPECT_EQ(image.rgba[2], 1);
    EXPECT_EQ(image.rgba[3], 255);
    EXPECT_EQ(image.rgba[(1 * 3 + 2) * 4], 3); // second row, third pixel is index 7

    TestImage rgba32(2, 1, 32);
    rgba32.Set(1, 0, 10, 20, 30, 40);
    ASSERT_TRUE(ZDecodeImage(&rgba32.header, rgba32.pixels.data(), image));
    EXPECT_TRUE(image.hasAlpha);
    EXPECT_EQ(std::vector<uint8_t>(image.rgba.begin() + 4, image.rgba.end()),
              (std::vector<uint8_t>{10, 20, 30, 40}));

    // No width, no height, too wide, and two depths that are not decoded. Only eight pixel bytes
    // are passed, so the header must be refused before pixels are read.
    struct Bad {
        int32_t w, h;
        uint16_t bits;
    } bad[] = {{0, 4, 24}, {4, 0, 24}, {9000, 4, 24}, {4, 4, 16}, {4, 4, 1}};
    for (const Bad& b : bad) {
        ZBitmapInfoHeader h;
        h.width = b.w;
        h.height = b.h;
        h.bitCount = b.bits;
        EXPECT_FALSE(ZDecodeImage(&h, pixels, image)) << b.w << "x" << b.h << " " << b.bits;
    }
    EXPECT_FALSE(ZDecodeImage(nullptr, pixels, image));
}

TEST(VideoTexels, BoxFilterAveragesTheCoveredArea) {
    ZRgbaImage image;
    image.width = 4;
    image.height = 2;
    // Columns 0, 100, 200, 50 in red.
    const uint8_t reds[] = {0, 100, 200, 50};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            image.rgba.insert(image.rgba.end(), {reds[x], 0, 0, 255});
    std::vector<uint8_t> out;
    ZBoxFilter(image, 2, 1, out);
    ASSERT_EQ(out.size(), 8u);
    // Halving both sides averages 2 x 2 pixels a cell: (0 + 100) / 2 = 50 and (200 + 50) / 2 =
    // 125.
    EXPECT_EQ(out[0], 50);
    EXPECT_EQ(out[4], 125);
    EXPECT_EQ(out[3], 255);
    // Three cells over four pixels: each cell covers 4/3 pixels.
    ZBoxFilter(image, 3, 2, out);
    // The first cell takes all of pixel 0 and a third of pixel 1; dividing by its width of 4/3 is
    // the factor 0.75, so 33.3 becomes 25.
    EXPECT_EQ(out[0], static_cast<uint8_t>(std::lround((0 * 1.0 + 100 * (1.0 / 3)) * 0.75)));
    // The second cell takes two thirds each of pixels 1 and 2: 200 * 0.75 = 150.
    EXPECT_EQ(out[4],
              static_cast<uint8_t>(std::lround((100 * (2.0 / 3) + 200 * (2.0 / 3)) * 0.75)));
    // Growing repeats pixels (a 100 x 50 image rounded up to 128 x 64 keeps its colours).
    ZBoxFilter(image, 8, 4, out);
    EXPECT_EQ(out[0 * 4], 0);
    // At twice the width, output columns 2 and 3 both lie within source column 1.
    EXPECT_EQ(out[2 * 4], 100);
    EXPECT_EQ(out[3 * 4], 100);
    EXPECT_EQ(out[7 * 4], 50);
}

TEST(VideoScreenshot, GammaTableBrightens) {
    uint8_t table[256];
    ZBuildGammaTable(kScreenshotGamma, table);
    for (int i = 0; i < 256; ++i) {
        // The result is cut, not rounded: entry 100 is 256 * (100 / 256) ^ (1 / 1.3) = 124.2, so
        // 124.
        int expected = static_cast<int>(256.0 * std::pow(i / 256.0, 1.0 / 1.3));
        EXPECT_EQ(table[i], std::min(expected, 255)) << i;
        EXPECT_GE(table[i], i);
    }
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[255], 255);
}

TEST(VideoScreenshot, WritesBottomUpPaddedBmp) {
    TempDir dir;
    // 3 x 2: top row red, bottom row blue; rows of 9 bytes padded to 12.
    const uint8_t rgb[] = {255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 100, 0, 0, 100, 0, 0, 100};
    uint8_t gamma[256];
    ZBuildGammaTable(kScreenshotGamma, gamma);
    ASSERT_TRUE(ZWriteScreenshot(dir.File("shot.bmp").c_str(), 3, 2, rgb, gamma));
    std::string file = ReadFile(dir.File("shot.bmp"));
    // 54 bytes are the two BMP headers, 14 and 40, before two rows of 12 bytes.
    ASSERT_EQ(file.size(), 54u + 2 * 12);
    // Puts a little-endian number together from its highest byte down, so the host's byte order
    // does not matter.
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<uint8_t>(file[at + i]);
        return v;
    };
    EXPECT_EQ(file.substr(0, 2), "BM");
    // Header fields by offset: file size at 2, start of the pixels at 10, size of the second
    // header at 14, width at 18, height at 22. A positive height means rows from the bottom up.
    EXPECT_EQ(u32(2), 54u + 24);
    EXPECT_EQ(u32(6), 0u);
    EXPECT_EQ(u32(10), 54u);
    EXPECT_EQ(u32(14), 40u);
    EXPECT_EQ(u32(18), 3u);
    EXPECT_EQ(u32(22), 2u);
    EXPECT_EQ(static_cast<uint8_t>(file[26]), 1);
    EXPECT_EQ(static_cast<uint8_t>(file[28]), 24);
    for (size_t i = 30; i < 54; ++i)
        EXPECT_EQ(file[i], 0) << "header byte " << i;
    // First stored row is the bottom (blue, through the gamma table), stored blue first.
    EXPECT_EQ(static_cast<uint8_t>(file[54]), gamma[100]);
    EXPECT_EQ(static_cast<uint8_t>(file[56]), 0);
    EXPECT_EQ(file.substr(54 + 9, 3), std::string(3, '\0'));
    // The second stored row is the picture's top one; red is the third byte of a pixel, and 255
    // stays 255 in the gamma table.
    EXPECT_EQ(static_cast<uint8_t>(file[54 + 12 + 2]), 255);
    Picture back;
    ASSERT_TRUE(LoadBmp(dir.File("shot.bmp"), back));
    EXPECT_TRUE(Near(back.At(0, 0), 255, 0, 0, 0));
    EXPECT_TRUE(Near(back.At(2, 1), 0, 0, gamma[100], 0));
    // An unwritable file is skipped.
    EXPECT_FALSE(ZWriteScreenshot(dir.File("missing/shot.bmp").c_str(), 3, 2, rgb, gamma));
}

TEST(VideoMode, NoDisplayMeansNoHardwareDescriptor) {
    // Without a display the plug-in still lists its other devices; the GL probe gives up quietly.
    const char* display = std::getenv("DISPLAY");
    // Copied, because the pointer from getenv need not stay valid once the variable is unset.
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    // With the driver fixed to X11 and DISPLAY unset, SDL cannot fall back on another video
    // driver.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    std::vector<ZVideoDevice*> list;
    ZAppendGLDescriptors(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(ZGLModeList(), std::string(1, '\0')); // just the end of the list
    // Frees the descriptors if the check above found any, as it does not end the test.
    for (ZVideoDevice* d : list)
        delete d;
    // The environment belongs to the whole process, so it is put back for the tests that follow;
    // DISPLAY is set again only if it was set before.
    unsetenv("SDL_VIDEODRIVER");
    if (display)
        setenv("DISPLAY", saved.c_str(), 1);
}
