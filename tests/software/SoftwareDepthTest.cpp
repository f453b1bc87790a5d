// The software depth buffer: bias per frame, the two halves and their incremental clearing.
#include <gtest/gtest.h>

#include "plugin/software/ZSoftwareDevice.h"
#include "tests/software/SoftwareTestUtil.h"

using softtest::Polygon;
using softtest::Vertex;

namespace {

// Draws screen-filling polygons at chosen depths into small software devices and checks the 16-bit
// values left in the colour and depth buffers. A frame start that clears depth lowers the bias by
// 4096 instead of wiping the half in use, so new pixels compare as nearer. After 15 such steps the
// other half takes over, having been cleared a few rows per frame start while idle, so the tests
// count BeginFrame calls exactly. Device size, commands and indexed drawing are checked too.
// Expected values are the same whatever thread count GetParam() gives.
class SoftwareDepth : public softtest::ThreadsTest {};
class SoftwareDevice : public softtest::ThreadsTest {};

constexpr uint32_t ClearColour = ZClear::Colour, ClearDepth = ZClear::Depth;

// The corners sit on the last column and row, not one past them: for w = 5 the right edge is x =
// 4. The tests that compare whole buffers rely on the rasteriser including that edge.
Polygon Cover(int w, int h, float z, uint32_t colour) {
    float r = static_cast<float>(w - 1), b = static_cast<float>(h - 1);
    return Polygon{Vertex(0, 0, z, colour), Vertex(r, 0, z, colour), Vertex(r, b, z, colour),
                   Vertex(0, b, z, colour)};
}

TEST_P(SoftwareDepth, NearerOrEqualPixelsWinWithinAFrame) {
    ZSoftwareDevice device(4, 4, ZPixelLayout(), GetParam());
    Polygon farRed = Cover(4, 4, 0.75f, 0xFFFF0000);
    Polygon nearGreen = Cover(4, 4, 0.25f, 0xFF00FF00);
    Polygon equalBlue = Cover(4, 4, 0.25f, 0xFF0000FF);
    device.DrawPolygon(nearGreen.List(), 0, 4);
    // Red would store 0xF000 + 3072, which is more than the 0xF000 + 1024 left by green, so it is
    // rejected although it is drawn later.
    device.DrawPolygon(farRed.List(), 0, 4);
    EXPECT_EQ(device.Pixels()[5], 0x03E0);
    // An equal depth replaces the pixel. The bias scheme needs this, because the far plane of one
    // frame has the same stored value as the near plane of the frame before.
    device.DrawPolygon(equalBlue.List(), 0, 4);
    EXPECT_EQ(device.Pixels()[5], 0x001F);
    // Stored: bias + z x 4096.
    EXPECT_EQ(device.Depth().HalfData(0)[5], 0xF000 + 1024);
}

TEST_P(SoftwareDepth, TheFarPlaneAtTheFirstBiasStaysFar) {
    ZSoftwareDevice device(2, 2, ZPixelLayout(), GetParam());
    Polygon far = Cover(2, 2, 1.0f, 0xFFFFFFFF);
    device.DrawPolygon(far.List(), 0, 4);
    // 0xF000 + 4096 does not fit in 16 bits; it is held at the farthest value.
    EXPECT_EQ(device.Depth().HalfData(0)[0], 0xFFFF);
    // At z = 0.5 the stored value would be 0xF000 + 2048, below the held 0xFFFF, so the polygon
    // wins. Had the sum wrapped to 0, nothing drawn later could get in front.
    Polygon nearer = Cover(2, 2, 0.5f, 0xFF00FF00);
    device.DrawPolygon(nearer.List(), 0, 4);
    EXPECT_EQ(device.Pixels()[0], 0x03E0);
}

TEST_P(SoftwareDepth, BiasStepsDownEachClearAndSwitchesHalves) {
    ZSoftwareDevice device(4, 4, ZPixelLayout(), GetParam());
    EXPECT_EQ(device.Depth().Bias(), 0xF000u);
    device.BeginFrame(0, ClearColour, 1.0f); // no depth clear: the bias stays
    EXPECT_EQ(device.Depth().Bias(), 0xF000u);
    // Fourteen steps lead from 0xF000 (61440) to 61440 - 14 x 4096 = 4096, the last bias at which
    // the near plane stays above zero.
    for (int frame = 1; frame <= 14; ++frame) {
        device.BeginFrame(0, ClearDepth, 1.0f);
        ASSERT_EQ(device.Depth().Bias(), 0xF000u - 4096u * frame);
        ASSERT_EQ(device.Depth().Half(), 0);
    }
    EXPECT_EQ(device.Depth().Bias(), 4096u);
    // The fifteenth depth clear has no step left to take, so it switches to the other half and
    // starts again at 0xF000.
    device.BeginFrame(0, ClearDepth, 1.0f);
    EXPECT_EQ(device.Depth().Half(), 1);
    EXPECT_EQ(device.Depth().Bias(), 0xF000u);
    Polygon p = Cover(4, 4, 0.5f, 0xFFFFFFFF);
    device.DrawPolygon(p.List(), 0, 4);
    EXPECT_EQ(device.Depth().HalfData(1)[0], 0xF000 + 2048);
    // Fifteen more clears use up the second half in the same way, which brings the first half back
    // into use.
    for (int frame = 1; frame <= 15; ++frame)
        device.BeginFrame(0, ClearDepth, 1.0f);
    EXPECT_EQ(device.Depth().Half(), 0);
}

TEST_P(SoftwareDepth, EveryFrameIsInFrontOfThePreviousOnes) {
    // Each frame draws the farthest possible picture over the nearest of the frame before,
    // without the colour buffer being cleared; it must show through every bias step and every
    // switch of halves.
    const int w = 5, h = 7;
    ZSoftwareDevice device(w, h, ZPixelLayout(), GetParam());
    // Seventy depth clears with 15 to a half give four switches, at frames 14, 29, 44 and 59, so
    // each half is reused after having been drawn into.
    for (int frame = 0; frame < 70; ++frame) {
        device.BeginFrame(0, ClearDepth, 1.0f);
        // Neighbouring frames differ in colour, so a pixel wrongly kept from the frame before
        // shows up as a mismatch.
        uint32_t colour = (frame & 1) ? 0xFFFF0000 : 0xFF0000FF;
        Polygon farthest = Cover(w, h, 1.0f, colour);
        Polygon nearest = Cover(w, h, 0.0f, colour);
        // With bias B the previous near plane stored B. This frame has bias B - 4096 and its far
        // plane stores B - 4096 + 4096 = B, an exact tie that the new pixel must win.
        device.DrawPolygon(farthest.List(), 0, 4);
        const uint16_t want = device.Layout().FromArgb(colour);
        for (int k = 0; k < w * h; ++k)
            ASSERT_EQ(device.Pixels()[k], want) << "frame " << frame << " pixel " << k;
        // Leaves the smallest value this bias can store, which is the hardest case for the next
        // frame's far plane.
        device.DrawPolygon(nearest.List(), 0, 4);
    }
}

TEST_P(SoftwareDepth, TheIdleHalfIsClearedASixteenthAndOneRowPerFrame) {
    const int w = 3, h = 240;
    ZSoftwareDevice device(w, h, ZPixelLayout(), GetParam());
    const ZSoftwareDepth& depth = device.Depth();
    // 240 / 16 + 1 = 16 rows, and 15 frames of 16 rows cover exactly 240.
    EXPECT_EQ(depth.RowsPerFrame(), 16);
    for (int k = 0; k < w * h; ++k)
        ASSERT_EQ(depth.HalfData(0)[k], 0xFFFF);
    for (int frame = 1; frame <= 15; ++frame) {
        // Frames without a depth clear clear rows too.
        device.BeginFrame(0, frame == 3 ? ClearColour : ClearDepth, 1.0f);
        const uint16_t* idle = depth.HalfData(1);
        for (int y = 0; y < h; ++y) {
            // Rows are cleared from the top down. After frame 2, rows 0 to 31 hold 0xFFFF and the
            // others still hold their initial 0.
            const uint16_t want = y < 16 * frame ? 0xFFFF : 0;
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(idle[y * w + x], want) << "frame " << frame << " row " << y;
        }
    }
}

TEST_P(SoftwareDepth, TheHalfTakenOverIsWhollyClearForAnyHeight) {
    // A sixteenth and one row per frame is just enough for 240 rows; other heights need more
    // rows per frame, or stale depth from 15 frames ago would hide parts of the picture.
    for (int h : {1, 7, 239, 241, 480, 1024}) {
        const int w = 2;
        ZSoftwareDevice device(w, h, ZPixelLayout(), GetParam());
        // For 241 rows, 241 / 16 + 1 = 16 would reach only row 239 in 15 frames, so the count has
        // to be rounded up to 17.
        EXPECT_GE(device.Depth().RowsPerFrame() * ZSoftwareDepth::FramesPerHalf, h);
        // The first round takes over a half that was not drawn into yet; the second and third take
        // over halves dirtied in an earlier round, which is where missed rows would show.
        for (int round = 0; round < 3; ++round) {
            const int half = device.Depth().Half();
            for (int frame = 0; frame < 15; ++frame) {
                Polygon p = Cover(w, h, 0.5f, 0xFFFFFFFF);
                device.DrawPolygon(p.List(), 0, 4); // dirties the half in use
                device.BeginFrame(0, ClearDepth, 1.0f);
            }
            // The fifteenth BeginFrame makes the switch, so clearing must be complete by the end
            // of that same call.
            ASSERT_NE(device.Depth().Half(), half) << h;
            const uint16_t* now = device.Depth().HalfData(device.Depth().Half());
            for (int k = 0; k < w * h; ++k)
                ASSERT_EQ(now[k], 0xFFFF) << "height " << h << " round " << round;
        }
    }
    // 480 rows over 15 frames need 32 per frame; a sixteenth and one row would give 31, or 465
    // rows in all.
    EXPECT_EQ(ZSoftwareDevice(4, 480, ZPixelLayout(), GetParam()).Depth().RowsPerFrame(), 32);
}

TEST_P(SoftwareDevice, FrameStartClearsColourOnlyWhenAsked) {
    ZSoftwareDevice device(3, 3, ZPixelLayout(), GetParam());
    Polygon p = Cover(3, 3, 0.5f, 0xFFFFFFFF);
    device.DrawPolygon(p.List(), 0, 4);
    // Only depth is cleared here, so the white pixel, 0x7FFF in 5-5-5, must survive.
    device.BeginFrame(0xFFFFFFFF, ClearDepth, 1.0f);
    EXPECT_EQ(device.Pixels()[4], 0x7FFF);
    device.BeginFrame(0xFFFFFFFF, ClearColour, 1.0f); // the colour argument is not used
    EXPECT_EQ(device.Pixels()[4], 0);
}

TEST_P(SoftwareDevice, ReportsTheLastColumnAndRowAndAnswersNoCommand) {
    ZSoftwareDevice device(320, 240, ZPixelLayout(), GetParam());
    // Callers get the largest valid coordinate, not the pixel count, and must add one to size a
    // buffer.
    EXPECT_EQ(device.GetWidth(), 319);
    EXPECT_EQ(device.GetHeight(), 239);
    using namespace ZVideoCommand;
    for (int code : {NewClipper, WindowMoved, WindowResized, Screenshot, BackBuffer, ClearRect,
                     SetWindow, PresentRects, Flush, BeforeOverlay, 99})
        EXPECT_EQ(device.Command(code, 0, 0), 0) << code;
    EXPECT_EQ(device.QueryFloat(), 0.0f);
    EXPECT_EQ(device.Flush(), 0);
    EXPECT_EQ(device.GetMessageHook(), static_cast<ZMessageHook*>(&device));
    EXPECT_EQ(device.GetMessageHook()->OnMessage(0x0005, 0, 0), 0);
    // Three planes of two bytes per pixel, in keeping with one colour buffer and two depth halves:
    // 460800 bytes here.
    EXPECT_EQ(device.MemoryBytes(), 320u * 240u * 2u * 3u);
}

TEST_P(SoftwareDevice, IndexedTrianglesDrawAsPolygons) {
    ZSoftwareDevice device(4, 4, ZPixelLayout(), GetParam());
    ZVertex v[4] = {Vertex(0, 0), Vertex(3, 0), Vertex(3, 3), Vertex(0, 3)};
    ZVertex* list[4] = {&v[0], &v[1], &v[2], &v[3]};
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3, 0, 9, 1}; // the last one is out of range
    // Nine indices make three triangles. The first two share the diagonal from vertex 0 to vertex
    // 2 and fill the square; the third names vertex 9 of a list of 4 and must not be followed.
    device.DrawIndexed(list, 4, indices, 9, 0);
    EXPECT_EQ(softtest::Coverage(device.Pixels(), 4, 4),
              softtest::Lines({"####", "####", "####", "####"}));
}

// TEST_P bodies run only through an instantiation, so each suite needs its own line here.
INSTANTIATE_TEST_SUITE_P(Threads, SoftwareDepth, softtest::ThreadCounts(), softtest::ThreadName);
INSTANTIATE_TEST_SUITE_P(Threads, SoftwareDevice, softtest::ThreadCounts(), softtest::ThreadName);

} // namespace
