// Pixel layouts other than 5-5-5, as a full-screen surface may ask for: conversion, additive
// saturation and light-map products follow each channel's own width.
#include <gtest/gtest.h>

#include "plugin/software/ZSoftwareDevice.h"
#include "tests/software/SoftwareTestUtil.h"

using softtest::Image;
using softtest::Polygon;
using softtest::Vertex;

namespace {

// Runs the software device with a 5-6-5 layout, where green is one bit wider than red and blue, so
// code that assumes equal channels gives wrong pixels. The tests first check the layout's own
// conversions, then draw and compare a pixel with a value worked out channel by channel. That
// reference arithmetic mirrors the rounding of the blending code, so a change to one needs the
// same change in the other.
class SoftwareLayout : public softtest::ThreadsTest {};

const ZPixelLayout Layout565(0xF800, 0x07E0, 0x001F);

TEST_P(SoftwareLayout, MasksDecideChannelPlacesAndWidths) {
    EXPECT_TRUE(Layout565.Valid());
    EXPECT_EQ(Layout565.FromRgb(255, 255, 255), 0xFFFF);
    // Low bits are dropped, not rounded: 0x84 >> 3 = 16, 0x82 >> 2 = 32 and 0x08 >> 3 = 1.
    EXPECT_EQ(Layout565.FromRgb(0x84, 0x82, 0x08), (16 << 11) | (32 << 5) | 1);
    // Widening repeats the top bits in the low ones, so a full channel of 63 becomes 255 and not
    // 252.
    EXPECT_EQ(Layout565.Wide(0x07E0, ZPixelLayout::Green), 255u);
    EXPECT_EQ(Layout565.Wide(32 << 5, ZPixelLayout::Green), 130u); // 100000 -> 10000010
    EXPECT_EQ(Layout565.White(), 0xFFFF);
    EXPECT_EQ(ZPixelLayout().White(), 0x7FFF);

    // Masks that are empty, broken into pieces, overlapping or too wide are not taken.
    const uint32_t bad[][3] = {{0, 0x3E0, 0x1F},
                               {0x7C00, 0x3E0, 0x15},
                               {0x7C00, 0x7E0, 0x1F},
                               {0x1FF00, 0xF0, 0xF},
                               {0xFF800, 0x7E0, 0x1F}};
    // In the third set red and green share bit 0x0400; in the last two, red is nine bits wide. A
    // refused set falls back to 5-5-5, so the layout stays usable and Valid() is the only sign of
    // the refusal.
    for (const auto& m : bad) {
        ZPixelLayout layout(m[0], m[1], m[2]);
        EXPECT_FALSE(layout.Valid()) << std::hex << m[0] << " " << m[1] << " " << m[2];
        EXPECT_TRUE(layout.IsDefault555());
    }
}

// Per channel of a 5-6-5 pixel: (shift, width).
constexpr int Channels[3][2] = {{11, 5}, {5, 6}, {0, 5}};

TEST_P(SoftwareLayout, AdditiveSaturatesEachChannelAtItsOwnMaximum) {
    const uint32_t pairs[][2] = {{0xFFC8641E, 0xFF646464},
                                 {0xFF000000, 0xFFFFFFFF},
                                 {0xFF808080, 0xFF808080},
                                 {0xFF123456, 0xFF654321}};
    for (const auto& pair : pairs) {
        ZSoftwareDevice device(2, 2, Layout565, GetParam());
        Polygon base{Vertex(0, 0, 0.5f, pair[0]), Vertex(1, 0, 0.5f, pair[0]),
                     Vertex(1, 1, 0.5f, pair[0]), Vertex(0, 1, 0.5f, pair[0])};
        Polygon add{Vertex(0, 0, 0.5f, pair[1]), Vertex(1, 0, 0.5f, pair[1]),
                    Vertex(1, 1, 0.5f, pair[1]), Vertex(0, 1, 0.5f, pair[1])};
        device.DrawPolygon(base.List(), 0, 4);
        // The second polygon has the same depth as the first and is blended only because equal
        // depths pass.
        device.DrawPolygon(add.List(), ZDraw::Blend(ZDraw::BlendAdd), 4);
        const uint16_t a = Layout565.FromArgb(pair[0]), b = Layout565.FromArgb(pair[1]);
        uint32_t want = 0;
        for (const auto& c : Channels) {
            const uint32_t max = (1u << c[1]) - 1;
            // The lowest bit of each channel is dropped before adding. For the first pair red is
            // 25 and 12, giving 24 + 12 = 36, held at 31; green is 25 and 25, giving 48, which
            // fits below 63. White added to black gives 30, 62, 30, not full white.
            const uint32_t sum = (((a >> c[0]) & max) & ~1u) + (((b >> c[0]) & max) & ~1u);
            want |= std::min(sum, max) << c[0];
        }
        EXPECT_EQ(device.Pixels()[3], want) << std::hex << pair[0] << " " << pair[1];
    }
}

TEST_P(SoftwareLayout, LightMapProductsUseTheWidenedChannels) {
    ZSoftwareDevice device(2, 2, Layout565, GetParam());
    Image t(1, 1, 24), l(1, 1, 24);
    t.SetRgb(0, 0, 255, 130, 64);
    l.SetRgb(0, 0, 128, 255, 200);
    int32_t th = device.CreateTexture(t.Header(), 0);
    device.UploadTexture(th, t.Header(), t.pixels.data(), 0);
    int32_t lh = device.CreateTexture(l.Header(), ZTex::LightMap);
    device.UploadTexture(lh, l.Header(), l.pixels.data(), ZTex::LightMap);
    Polygon quad{Vertex(0, 0), Vertex(1, 0), Vertex(1, 1), Vertex(0, 1)};
    // One word carries both handles: the texture in the low bits and the light map shifted up by
    // LightMapShift.
    device.DrawPolygon(
        quad.List(),
        static_cast<uint32_t>(th) | (static_cast<uint32_t>(lh) << ZDraw::LightMapShift), 4);
    // The inputs go through the layout first, because the device multiplies stored texels, which
    // have already lost their low bits.
    const uint16_t tp = Layout565.FromRgb(255, 130, 64), lp = Layout565.FromRgb(128, 255, 200);
    uint32_t want = 0;
    for (int c = 0; c < 3; ++c) {
        // For green, 130 is stored as 32 and widened to 130, and 255 stays 255. 130 x 255 / 256 =
        // 129, and 129 >> 2 = 32 goes into the pixel. Dividing by 256 means that full light
        // darkens slightly.
        const uint32_t product = Layout565.Wide(tp, c) * Layout565.Wide(lp, c) / 256;
        want |= (product >> (8 - Channels[c][1])) << Channels[c][0];
    }
    EXPECT_EQ(device.Pixels()[0], want);

    // Untextured colours and texels are converted to the layout too.
    Polygon coloured{Vertex(0, 0, 0.4f, 0xFF2080FF), Vertex(1, 0, 0.4f, 0xFF2080FF),
                     Vertex(1, 1, 0.4f, 0xFF2080FF), Vertex(0, 1, 0.4f, 0xFF2080FF)};
    // Drawn over the lit quad without a clear, so its depth of 0.4 must not be farther than the
    // quad's.
    device.DrawPolygon(coloured.List(), 0, 4);
    EXPECT_EQ(device.Pixels()[0], Layout565.FromRgb(0x20, 0x80, 0xFF));
    EXPECT_EQ(device.Textures().Texels(th)[0], tp);
}

// The mask test does not use the thread count, but as part of this suite it is repeated for each
// one.
INSTANTIATE_TEST_SUITE_P(Threads, SoftwareLayout, softtest::ThreadCounts(), softtest::ThreadName);

} // namespace
