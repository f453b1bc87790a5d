// The ".zft" font: header checks, staging, cache packing, reuse, drawing by pieces.
#include <gtest/gtest.h>

#include <string>

#include "tests/ui/FontBytes.h"
#include "tests/ui/UiFixture.h"
#include "ui/ZTextFont.h"

namespace {

using fontbytes::Zft;

// Tries the cell size at both edges of its range, then the record size worked out from cell and
// depth.
TEST(TextFont, HeaderCellSizesOutsideOneToSixtyFourAreRefused) {
    struct Case {
        int32_t cell;
        bool loads;
    };
    for (const Case c : {Case{0, false}, Case{-3, false}, Case{65, false}, Case{1 << 30, false},
                         Case{1, true}, Case{64, true}}) {
        Zft font(1, 1, 0, 1);
        // Only the cell size at byte 4 of the header changes; the body stays as built for a cell
        // of 1. A cell of 64 still loads, so loading checks the range 1 to 64 and not whether the
        // glyph records fit.
        font.Put32(4, uint32_t(c.cell));
        ZTextFont text(nullptr);
        EXPECT_EQ(text.LoadBytes(font.bytes), c.loads) << c.cell;
    }
    ZTextFont text(nullptr);
    Zft font(8, 1);
    EXPECT_FALSE(text.LoadBytes(std::span(font.bytes).first(10))); // cut header
    // A refused file leaves the object usable: the same one loads this font and then a deeper one
    // in its place.
    EXPECT_TRUE(text.LoadBytes(font.bytes));
    EXPECT_EQ(text.recordBytes, 10);
    Zft deep(9, 4);
    EXPECT_TRUE(text.LoadBytes(deep.bytes));
    EXPECT_EQ(text.depth, 4);
    // A row of 9 pixels at 4 bits is 36 bits, rounded up to 5 bytes; 9 rows and 2 more bytes make
    // 47. The one-bit font above has 8 rows of 1 byte and the same 2, hence 10.
    EXPECT_EQ(text.recordBytes, 9 * 5 + 2);
    EXPECT_FALSE(text.Load("no/such/font.zft"));
}

TEST(TextFont, ExtendedAndHanjaCodesRenderGlyphZero) {
    Zft font(8, 1, 7);
    font.Light(0, 0, 0);    // glyph 0: one pixel top left
    font.Light(1249, 7, 7); // the glyph of 0xB0A1
    ZTextFont text(nullptr);
    ASSERT_TRUE(text.LoadBytes(font.bytes));
    // Each RenderStage writes into the same member bitmap, so the rows of the 8-pixel cell are
    // copied out before the next call.
    auto stageOf = [&](const char* s) {
        text.RenderStage(s);
        return std::string(text.stage.begin(), text.stage.begin() + 8 * ZTextFont::StageWidth);
    };
    const std::string zero = stageOf("\x7F"), ga = stageOf("\xB0\xA1");
    EXPECT_NE(zero, ga);
    EXPECT_EQ(stageOf("\xB1\x41"), zero); // would be 0xB0A1's glyph by the numeric ranges
    EXPECT_EQ(stageOf("\xCA\xA1"), zero); // Hanja
    // A glyph whose record lies past the end of the file takes glyph 0.
    Zft shortFont(8, 1, 7, 2);
    shortFont.Light(0, 0, 0);
    ASSERT_TRUE(text.LoadBytes(shortFont.bytes));
    EXPECT_EQ(stageOf("\xB0\xA1"), zero);
}

TEST(TextFont, MeasureAndStagingFollowTheAdvances) {
    Zft font(4, 4, 3);
    // Glyph 33 belongs to 'A': code 65 less 32.
    font.Light(33, 0, 0, 15); // 'A'
    font.Light(33, 1, 0, 0);
    font.Light(33, 3, 1, 8);
    ZTextFont text(nullptr);
    ASSERT_TRUE(text.LoadBytes(font.bytes));
    // The stored advance of 3 measures as 4 and the space as 10. Fixed pitch gives the same sum
    // here because the cell is 4 wide too.
    EXPECT_EQ(text.Measure("A A"), 4 + 10 + 4);
    text.fixedPitch = 1;
    EXPECT_EQ(text.Measure("A A"), 4 + 10 + 4);
    text.fixedPitch = 0;
    EXPECT_EQ(text.RenderStage("A A"), 18);
    // Four-bit levels are staged times 16, so 15 becomes 240 and the 8 at column 3 of the second
    // row becomes 128.
    EXPECT_EQ(text.stage[0], 240);
    EXPECT_EQ(text.stage[1], 0);
    EXPECT_EQ(text.stage[ZTextFont::StageWidth + 3], 128);
    EXPECT_EQ(text.stage[14], 240); // the second 'A' after the space
}

TEST(TextFont, TextsWiderThanTheStagingBitmapAreCut) {
    Zft font(64, 4, 63);
    for (int y = 0; y < 64; ++y)
        font.Light(33, 63, y, 15);
    ZTextFont text(nullptr);
    ASSERT_TRUE(text.LoadBytes(font.bytes));
    text.fixedPitch = 1;
    // Forty cells of 64 would need 2560 columns; the bitmap has 640, which is ten cells. The lit
    // edge of the tenth, column 9 * 64 + 63 = 639, must still be written.
    EXPECT_EQ(text.RenderStage(std::string(40, 'A').c_str()), ZTextFont::StageWidth);
    EXPECT_EQ(text.stage[size_t(63) * ZTextFont::StageWidth + 639], 240);
}

TEST(TextFont, PiecesSplitAtTheRowEndAndDrawOnePixelCloser) {
    RecordingScene scene;
    Zft font(10, 1);
    ZTextFont text(&scene.renderer);
    ASSERT_TRUE(text.LoadBytes(font.bytes));
    // Fixed pitch makes each character as wide as the cell, so ten take 100 columns.
    text.fixedPitch = 1;
    ASSERT_NE(text.Queue(0, 0, std::string(10, 'A').c_str(), 0, 0xFFFFFFFF), nullptr);
    EXPECT_EQ(text.cursorX, 100);
    ZTextRecord* wide = text.Queue(20, 30, std::string(30, 'B').c_str(), 0x800000, 0xFF808080);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->cacheX, 100);
    EXPECT_EQ(wide->cacheY, 0);
    EXPECT_EQ(wide->width, 300);
    // A cache row has 255 usable columns: 155 of the 300 fill columns 100 to 254, and the other
    // 145 start the next row, one cell height of 10 further down.
    EXPECT_EQ(text.cursorX, 145);
    EXPECT_EQ(text.cursorY, 10);
    text.Upload();
    text.DrawAll(scene.view.get());
    ASSERT_EQ(scene.device.polygons.size(), 3u);
    // Polygon 0 is the first text; the wide text gives the next two, one for each cache row it
    // lies in.
    const auto& a = scene.device.polygons[1].vertices;
    const auto& b = scene.device.polygons[2].vertices;
    EXPECT_FLOAT_EQ(a[1].sx - a[0].sx, 155);
    EXPECT_FLOAT_EQ(b[1].sx - b[0].sx, 145);
    // The second piece starts 154 pixels after the first although that one is 155 wide, so the two
    // overlap by one pixel.
    EXPECT_FLOAT_EQ(b[0].sx - a[0].sx, 154);
    EXPECT_FLOAT_EQ(a[0].sx, 20);
    EXPECT_FLOAT_EQ(a[0].sy, 30);
    EXPECT_FLOAT_EQ(a[0].u, 100.0f / 256);
    EXPECT_FLOAT_EQ(a[1].u, 255.0f / 256);
    EXPECT_FLOAT_EQ(b[0].u, 0);
    EXPECT_FLOAT_EQ(b[0].v, 10.0f / 256);
    EXPECT_FLOAT_EQ(b[2].v, 20.0f / 256);
    EXPECT_EQ(scene.device.polygons[2].drawFlags & 0xFFF800u, 0x800000u);
    EXPECT_EQ(b[0].colour, 0xFF808080u);
}

TEST(TextFont, EqualTextsReuseOneRenderingAndClearEmptiesTheCache) {
    RecordingScene scene;
    Zft font(10, 1, 9);
    ZTextFont text(&scene.renderer);
    ASSERT_TRUE(text.LoadBytes(font.bytes));
    ZTextRecord* first = text.Queue(0, 0, "\xC7\xD1\xB1\xDB", 0, 0xFFFFFFFF);
    const int32_t cursor = text.cursorX;
    // The other screen position does not stop the reuse. The first record is read again after this
    // call, so queueing must not move records already handed out.
    ZTextRecord* second = text.Queue(0, 40, "\xC7\xD1\xB1\xDB", 0, 0xFFFFFFFF);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->reuse, 0);
    EXPECT_EQ(second->reuse, 1);
    EXPECT_EQ(second->cacheX, first->cacheX);
    EXPECT_EQ(second->width, first->width);
    EXPECT_EQ(text.cursorX, cursor);
    text.Upload();
    EXPECT_EQ(scene.device.created.size(), 1u);
    text.Upload();
    EXPECT_EQ(scene.device.created.size(), 1u); // pages are sent again, not made again
    EXPECT_EQ(scene.device.uploads.size(), 2u);
    text.Clear();
    EXPECT_TRUE(text.records.empty());
    EXPECT_EQ(text.cursorX, 0);
}

TEST(TextFont, AFullCacheQueuesNothing) {
    RecordingScene scene;
    Zft font(64, 1);
    ZTextFont text(&scene.renderer);
    ASSERT_TRUE(text.LoadBytes(font.bytes));
    text.fixedPitch = 1;
    // 4 pages of 4 rows of 255 columns hold 4080 columns: six texts of 640 and no seventh.
    for (int i = 0; i < 6; ++i) {
        // Every text needs its own letter, since an equal one would reuse a rendering and take no
        // room.
        std::string s(10, char('A' + i));
        ASSERT_NE(text.Queue(0, 0, s.c_str(), 0, 0xFFFFFFFF), nullptr) << i;
    }
    // Six texts fill 3840 of the 4080 columns. The 240 left are too few for 640, and the text is
    // refused whole: no record is added for a part of it.
    EXPECT_EQ(text.Queue(0, 0, std::string(10, 'Z').c_str(), 0, 0xFFFFFFFF), nullptr);
    EXPECT_EQ(text.records.size(), 6u);
    EXPECT_NE(text.Queue(0, 0, "", 0, 0xFFFFFFFF), nullptr); // nothing to pack
    text.Upload();
    EXPECT_EQ(scene.device.created.size(), 4u);
}

} // namespace
