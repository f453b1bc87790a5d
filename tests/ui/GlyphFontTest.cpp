// The ".fnt" font: glyph bits, widths and advances, the glyph cache and its quads.
#include <gtest/gtest.h>

#include "tests/ui/FontBytes.h"
#include "tests/ui/UiFixture.h"
#include "ui/ZGlyphFont.h"

namespace {

using fontbytes::Fnt;
using fontbytes::FntRow;

TEST(GlyphFont, RowWordBitsLightColumnsOneToFifteen) {
    auto bytes = Fnt(40);
    FntRow(bytes, 33, 0, 0xFFFF); // 'A': bit 0 never shows
    FntRow(bytes, 33, 5, 0x8001); // bit 15 is column 1
    ZGlyphFont font(nullptr);
    font.glyphs = bytes;
    uint8_t cell[16][16];
    font.RenderGlyph(33, cell);
    EXPECT_EQ(cell[0][0], 0);
    for (int c = 1; c < 16; ++c)
        EXPECT_EQ(cell[0][c], 255) << c;
    EXPECT_EQ(cell[5][1], 255);
    EXPECT_EQ(cell[5][15], 0);
    EXPECT_EQ(cell[1][3], 0);
    // Records past the end of the file are blank, not read.
    font.RenderGlyph(1249, cell);
    for (auto& row : cell)
        for (uint8_t p : row)
            EXPECT_EQ(p, 0);
}

TEST(GlyphFont, AdvancesAreFixedOrFromTheGlyphWidth) {
    RecordingScene scene;
    auto bytes = Fnt(3648);
    FntRow(bytes, 33, 3, 0x0100);   // 'A' lit at column 8: width 12
    FntRow(bytes, 1249, 3, 0x0002); // 0xB0A1 lit at column 15: width 19
    ZGlyphFont font(&scene.renderer);
    font.glyphs = bytes;
    ZView* view = scene.view.get();
    EXPECT_FLOAT_EQ(font.DrawText(view, 0, 0, "A \xB0\xA1"), 6 + 6 + 12);
    font.fixedPitch = 0;
    EXPECT_FLOAT_EQ(font.DrawText(view, 0, 0, "A \xB0\xA1"), 9 + 7 + 16);
    // An empty glyph still has width 5.
    EXPECT_FLOAT_EQ(font.DrawText(view, 0, 0, "B"), 2);
    // Half a character at the end is not read.
    EXPECT_FLOAT_EQ(font.DrawText(view, 0, 0, "A\xB0"), 9);
}

TEST(GlyphFont, EachCharacterIsRenderedOnceIntoItsSlot) {
    RecordingScene scene;
    ZGlyphFont font(&scene.renderer);
    font.glyphs = Fnt(3648);
    font.colour = 0xFF00FF00;
    font.drawFlags = 0xC80000;
    font.DrawText(scene.view.get(), 10, 20, "ABCDEAB");
    EXPECT_EQ(font.nextSlot, 5);
    EXPECT_EQ(font.lookups, 7);
    EXPECT_EQ(font.hits, 2);
    EXPECT_EQ(scene.device.created.size(), 1u); // page 0 made once, sent again per new glyph
    EXPECT_EQ(scene.device.uploads.size(), 5u);
    ASSERT_EQ(scene.device.polygons.size(), 7u);
    const auto& a = scene.device.polygons[0];
    EXPECT_EQ(a.drawFlags, 0xC80000u | uint32_t(scene.device.created[0].handle));
    EXPECT_FLOAT_EQ(a.vertices[0].sx, 10);
    EXPECT_FLOAT_EQ(a.vertices[0].sy, 20);
    EXPECT_FLOAT_EQ(a.vertices[2].sx, 26);
    EXPECT_FLOAT_EQ(a.vertices[0].u, 1.0f / 128);
    EXPECT_FLOAT_EQ(a.vertices[2].u, 16.0f / 64 + 1.0f / 128);
    EXPECT_EQ(a.vertices[0].colour, 0xFF00FF00u);
    // Slot 4 ('E') is column 0, row 1 of its page.
    const auto& e = scene.device.polygons[4];
    EXPECT_FLOAT_EQ(e.vertices[0].u, 1.0f / 128);
    EXPECT_FLOAT_EQ(e.vertices[0].v, 16.0f / 64 + 1.0f / 128);
    EXPECT_FLOAT_EQ(scene.device.polygons[5].vertices[0].u, a.vertices[0].u); // 'A' again
}

TEST(GlyphFont, FullWidthHanjaAndExtendedCodesPickTheirGlyphs) {
    auto bytes = Fnt(3648);
    FntRow(bytes, 0, 0, 0x8000);                        // glyph 0
    FntRow(bytes, 0xA3 * 96 + 0xC1 - 15520, 1, 0x4000); // full-width 'A'
    FntRow(bytes, 1249, 2, 0x2000);                     // 0xB0A1
    ZGlyphFont font(nullptr);
    font.glyphs = bytes;
    auto rowOf = [&](const char* text) {
        const int32_t slot = font.CachedSlot(ZNextCharacter(text).code);
        const int32_t page = slot / ZGlyphFont::SlotsPerPage;
        const int32_t x = (slot % 4) * 16, y = ((slot % 16) / 4) * 16;
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 16; ++c)
                if (font.pages[page]->Row(y + r)[x + c])
                    return r * 16 + c;
        return -1;
    };
    EXPECT_EQ(rowOf("\xB0\xA1"), 2 * 16 + 3);
    EXPECT_EQ(rowOf("\xCA\xA1"), 1); // Hanja
    EXPECT_EQ(rowOf("\xB1\x41"), 1); // extended code: glyph 0, not 0xB0A1's
    font.fullWidth = 1;
    EXPECT_EQ(rowOf("B"), -1);
    EXPECT_EQ(rowOf("A"), 16 + 2);
}

TEST(GlyphFont, MissingFileLeavesTheFontEmpty) {
    RecordingScene scene;
    ZGlyphFont font(&scene.renderer);
    EXPECT_FALSE(font.Load("no/such/font.fnt"));
    EXPECT_FLOAT_EQ(font.DrawText(scene.view.get(), 0, 0, "\xC7\xD1 A"), 12 + 6 + 6);
}

} // namespace
