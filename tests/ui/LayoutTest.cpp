// Design-space conversion of text and line positions, for every anchor at two screen sizes.
#include <gtest/gtest.h>

#include "ui/ZLayout.h"

namespace {

// One row type serves both axes: the X test reads the two results as widths, the Y test as
// heights. Both screens scale alike, by 1 and by 1.6 (1024/640 = 768/480).
struct AnchorCase {
    uint32_t flags;
    float value;
    float expected640, expected1024; // screens 640 x 480 and 1024 x 768
};

TEST(Layout, TextXForEveryAnchor) {
    using namespace ZLayout;
    // The anchor is applied in design units first, then the result is scaled: Centre gives 320 +
    // 100 = 420 and 420 * 1.6 = 672, while Right measures inwards from the edge, 640 - 100 = 540
    // and 540 * 1.6 = 864.
    const AnchorCase cases[] = {
        {Left, 100, 100, 100}, // without 0x040: unchanged
        {Left | AnchorText, 100, 100, 160},
        {Centre | AnchorText, 100, 420, 672},
        {Right | AnchorText, 100, 540, 864},
        {Top | AnchorText, 100, 100, 100}, // no horizontal anchor: unchanged
        {Centre, 100, 100, 100},           // anchors unused without 0x040
    };
    for (const AnchorCase& c : cases) {
        // The rows have no names, so a failure prints the flags in hex to tell which one broke.
        EXPECT_FLOAT_EQ(ZTextX(c.flags, c.value, 640), c.expected640) << std::hex << c.flags;
        EXPECT_FLOAT_EQ(ZTextX(c.flags, c.value, 1024), c.expected1024) << std::hex << c.flags;
    }
}

TEST(Layout, TextYForEveryAnchor) {
    using namespace ZLayout;
    // Middle is 240 + 60 = 300 and Bottom 480 - 60 = 420, each then scaled by 1.6 on the larger
    // screen.
    const AnchorCase cases[] = {
        {Top | AnchorText, 60, 60, 96},
        {Middle | AnchorText, 60, 300, 480},
        {Bottom | AnchorText, 60, 420, 672},
        {Left | AnchorText, 60, 60, 60},
        {Bottom, 60, 60, 60},
    };
    for (const AnchorCase& c : cases) {
        EXPECT_FLOAT_EQ(ZTextY(c.flags, c.value, 480), c.expected640) << std::hex << c.flags;
        EXPECT_FLOAT_EQ(ZTextY(c.flags, c.value, 768), c.expected1024) << std::hex << c.flags;
    }
}

TEST(Layout, LinePointsScaleOnlyWithTheirFlag) {
    using namespace ZLayout;
    EXPECT_FLOAT_EQ(ZLineX(ScaleLines, 320, 1024), 512);
    EXPECT_FLOAT_EQ(ZLineY(ScaleLines, 240, 768), 384);
    // Default scales text but not line points, which stay in pixels unless ScaleLines is given.
    EXPECT_FLOAT_EQ(ZLineX(Default, 320, 1024), 320);
    EXPECT_FLOAT_EQ(ZLineY(Default, 240, 768), 240);
}

TEST(Layout, DefaultFlagsAnchorTextTopLeft) {
    // Pins the number itself, so renumbering the flags fails here even where the names still
    // agree.
    EXPECT_EQ(ZLayout::Default, 0x249u);
    EXPECT_FLOAT_EQ(ZTextX(ZLayout::Default, 320, 1024), 512);
    EXPECT_FLOAT_EQ(ZTextY(ZLayout::Default, 240, 768), 384);
}

TEST(Layout, SpriteScreenSizeRoundsDownToEven) {
    // Both sizes are odd, so rounding up would show as 1024 and 768.
    ZScreenSize s{1023, 767};
    EXPECT_FLOAT_EQ(s.Even().width, 1022);
    EXPECT_FLOAT_EQ(s.Even().height, 766);
}

} // namespace
