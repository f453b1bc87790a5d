// Sprite placement of images: anchors, units, the clip window, texture cuts and rotation.
#include <gtest/gtest.h>

#include "tests/ui/UiFixture.h"
#include "ui/ZConsoleFont.h"
#include "ui/ZImage.h"

namespace {

using Poly = FakeVideoDevice::Polygon;

// Draws sprites, rectangles, lines and console text into a recording device and checks the
// polygons that arrive there, without any real texture. Textures are plain numbers set by hand and
// put back to 0 before the object goes away. Expected values come from the 640 x 480 design
// screen: at 1024 x 768 a position is multiplied by 1.6, so 100 becomes 160, while in the default
// layout the size stays in pixels and the right edge is 160 + 64 = 224.
TEST(Image, DesignPositionsScaleAndPixelSizesStay) {
    RecordingScene scene(1024, 768);
    ZImage image(&scene.renderer);
    image.texture = 5;
    image.Draw(scene.view.get(), ZRectF{0, 0, 1, 1}, ZRectF{100, 50, 64, 32}, 0x800000, 0xFF123456);
    ASSERT_EQ(scene.device.polygons.size(), 1u);
    const Poly& p = scene.device.polygons[0];
    EXPECT_EQ(p.count, 4);
    EXPECT_EQ(p.drawFlags, 0x800005u);
    EXPECT_FLOAT_EQ(p.vertices[0].sx, 160);
    EXPECT_FLOAT_EQ(p.vertices[0].sy, 80);
    EXPECT_FLOAT_EQ(p.vertices[2].sx, 224);
    EXPECT_FLOAT_EQ(p.vertices[2].sy, 112);
    EXPECT_EQ(p.vertices[1].colour, 0xFF123456u);
    EXPECT_FLOAT_EQ(p.vertices[0].u, 0);
    EXPECT_FLOAT_EQ(p.vertices[2].v, 1);
    image.texture = 0; // not the cache's
}

TEST(Image, CentredClipWindowCutsTheTextureInProportion) {
    RecordingScene scene(1024, 768);
    ZImage image(&scene.renderer);
    image.layout = ZLayout::Centre | ZLayout::Middle;
    image.halfTexelU = image.halfTexelV = 0.01f;
    // x = 512 - 300 * 1.6 = 32, width 320: the window starts at 192, half the picture is cut.
    image.DrawWhole(scene.view.get(), ZRectF{-300, 0, 200, 100}, 0, 0xFFFFFFFF);
    ASSERT_EQ(scene.device.polygons.size(), 1u);
    const Poly& p = scene.device.polygons[0];
    // The window is 640 pixels wide in the middle of 1024, so it starts at (1024 - 640) / 2 = 192.
    // The cut is (192 - 32) / 320 = 0.5 of the texture, and the right edge stays at 32 + 320 =
    // 352.
    EXPECT_FLOAT_EQ(p.vertices[0].sx, 192);
    EXPECT_FLOAT_EQ(p.vertices[1].sx, 352);
    EXPECT_FLOAT_EQ(p.vertices[0].u, 0.5f); // cut: no half-texel offset
    EXPECT_FLOAT_EQ(p.vertices[1].u, 1.0f);
    // Height 160 pixels, even and uncut: the offset is added.
    EXPECT_FLOAT_EQ(p.vertices[0].sy, 384);
    EXPECT_FLOAT_EQ(p.vertices[0].v, 0.01f);
    // The offset moves both ends of the uncut direction, so the far end goes beyond 1.
    EXPECT_FLOAT_EQ(p.vertices[3].v, 1.01f);
}

// The first sprite starts right of the 640-pixel screen and the second ends at y = -80, above it.
// Neither may reach the device, not even as an empty polygon.
TEST(Image, SpriteOutsideItsClipWindowDrawsNothing) {
    RecordingScene scene(640, 480);
    ZImage image(&scene.renderer);
    image.DrawWhole(scene.view.get(), ZRectF{700, 10, 20, 20}, 0, 0xFFFFFFFF);
    image.DrawRect(scene.view.get(), ZRectF{10, -100, 20, 20}, 0, 0xFFFFFFFF);
    EXPECT_TRUE(scene.device.polygons.empty());
}

TEST(Image, RotationTurnsAndMirrorsAboutTheCentre) {
    RecordingScene scene(640, 480);
    ZImage image(&scene.renderer);
    image.DrawWhole(scene.view.get(), ZRectF{100, 100, 20, 10}, 0, 0xFFFFFFFF);
    image.Draw(scene.view.get(), ZRectF{0, 0, 1, 1}, ZRectF{100, 100, 20, 10}, 0, 0xFFFFFFFF, 90);
    ASSERT_EQ(scene.device.polygons.size(), 2u);
    const Poly& flat = scene.device.polygons[0];
    const Poly& turned = scene.device.polygons[1];
    // Centre (110, 105); the top-left corner (100, 100) goes to (105, 95) at 90 degrees.
    EXPECT_NEAR(turned.vertices[0].sx, 105, 0.05);
    EXPECT_NEAR(turned.vertices[0].sy, 95, 0.05);
    EXPECT_NEAR(turned.vertices[2].sx, 115, 0.05);
    EXPECT_NEAR(turned.vertices[2].sy, 115, 0.05);
    EXPECT_FLOAT_EQ(flat.vertices[0].sx, 100);
    // Angle 0 rotates nothing; a full turn comes back.
    image.Draw(scene.view.get(), ZRectF{0, 0, 1, 1}, ZRectF{100, 100, 20, 10}, 0, 0xFFFFFFFF, 360);
    EXPECT_NEAR(scene.device.polygons[2].vertices[0].sx, 100, 0.05);
    EXPECT_NEAR(scene.device.polygons[2].vertices[0].sy, 110, 0.05); // mirrored top to bottom
}

TEST(Image, RectanglesAreUntexturedAndLinesAreOpenStrips) {
    RecordingScene scene(1280, 960);
    ZImage image(&scene.renderer);
    image.texture = 9;
    image.layout |= ZLayout::ScaleLines;
    // The texture number 9 is passed in the flags too, and must be removed from them so that the
    // rectangle is drawn plain.
    image.DrawRect(scene.view.get(), ZRectF{0, 0, 10, 10}, 0x800000 | 9, 0x80000000);
    image.DrawLine(scene.view.get(), 10, 20, 30, 40, 0, 0xFFFF0000);
    ASSERT_EQ(scene.device.polygons.size(), 2u);
    EXPECT_EQ(scene.device.polygons[0].drawFlags, 0x800000u);
    const Poly& line = scene.device.polygons[1];
    EXPECT_EQ(line.count, 2);
    EXPECT_EQ(line.drawFlags, ZImage::LineKind);
    // The screen is twice the design size and ScaleLines is set, so x = 10 becomes 20 and y = 40
    // becomes 80.
    EXPECT_FLOAT_EQ(line.vertices[0].sx, 20);
    EXPECT_FLOAT_EQ(line.vertices[1].sy, 80);
    image.texture = 0;
}

TEST(ConsoleFont, CharactersAreCellsOfTheGridAdvancingEight) {
    RecordingScene scene(640, 480);
    ZConsoleFont font(&scene.renderer);
    font.texture = 3;
    // Each byte advances by 8 whether or not it draws, so four bytes give 32 and 'z' starts at 5 +
    // 3 x 8 = 29.
    EXPECT_FLOAT_EQ(font.DrawAscii(scene.view.get(), 5, 25, "A\xB0\xA1z", 0, 0xFFC8C8C8), 32);
    // The two bytes of 128 or more draw nothing.
    ASSERT_EQ(scene.device.polygons.size(), 2u);
    const Poly& a = scene.device.polygons[0];
    EXPECT_FLOAT_EQ(a.vertices[0].sx, 5);
    EXPECT_FLOAT_EQ(a.vertices[0].sy, 25);
    EXPECT_FLOAT_EQ(a.vertices[2].sx, 13);
    EXPECT_FLOAT_EQ(a.vertices[2].sy, 41);
    EXPECT_FLOAT_EQ(a.vertices[0].u, 8.0f / 128); // 'A' = 65: column 1, row 4
    EXPECT_FLOAT_EQ(a.vertices[0].v, 64.0f / 128);
    EXPECT_FLOAT_EQ(scene.device.polygons[1].vertices[0].sx, 29);
    font.texture = 0;
}

} // namespace
