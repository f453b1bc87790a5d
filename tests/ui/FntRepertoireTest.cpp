// Every character with a cell in a fontmake ".fnt" maps back to its own glyph: the CP949 code of
// the character (through iconv) has the cell's index, and the cell is FreeType's rendering.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "platform/ZCodePage.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/NanumFont.h"
#include "tools/fontmake/FontRaster.h"
#include "ui/ZGlyphFont.h"
#include "ui/ZGlyphIndex.h"

namespace {

// Encodes one code point in one to three bytes, so ZUtf8ToCp949 can take it. There is no four-byte
// form, so c must stay at or below 0xFFFF. For example, U+D55C becomes ED 95 9C.
std::string Utf8(uint32_t c) {
    std::string s;
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | c >> 6);
        s += char(0x80 | (c & 0x3F));
    } else {
        s += char(0xE0 | c >> 12);
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
    return s;
}

TEST(FntRepertoire, EveryCharacterRoundTripsToItsOwnCell) {
    NANUM_OR_SKIP();
    fontmake::Face face;
    ASSERT_TRUE(face.Open(nanum::Font("NanumGothic.ttf")));
    ZGlyphFont font(nullptr);
    font.glyphs = fontmake::MakeFnt(face, fontmake::DefaultFntPixels);
    // A record is 32 bytes: 16 rows of one 16-bit word each.
    ASSERT_EQ(font.glyphs.size(), size_t(ZGlyphRepertoire::Count) * 32);
    const fontmake::CellPlacement at = fontmake::FntPlacement(face);

    // Cells with trail byte 0xA0 hold the extended syllables and symbols CP949 puts there.
    int32_t ascii = 0, symbols = 0, hangul = 0, extended = 0, drawn = 0;
    for (int32_t index = 0; index < ZGlyphRepertoire::Count; ++index) {
        const uint32_t c = fontmake::RepertoireCharacter(index);
        // Zero marks an index without a character; such cells are neither compared nor counted.
        if (!c)
            continue;
        char cp949[8] = {};
        ZUtf8ToCp949(Utf8(c).c_str(), cp949, sizeof cp949);
        const ZCharacter back = ZNextCharacter(cp949);
        // The converted text must be exactly one character long, with no bytes left over after it.
        ASSERT_EQ(std::strlen(cp949), size_t(back.length)) << std::hex << c;
        ASSERT_EQ(ZGlyphIndex(back.code, false), index) << std::hex << c;
        // The trail byte is tested before HangulFirst, so an extended cell is counted as such
        // wherever its row lies, and the Hangul count below can be exact.
        if (index < ZGlyphRepertoire::SymbolFirst)
            ++ascii;
        else if ((back.code & 0xFF) == ZGlyphRepertoire::TrailFirst)
            ++extended;
        else if (index < ZGlyphRepertoire::HangulFirst)
            ++symbols;
        else
            ++hangul;

        // Only the expected cell starts blank. RenderGlyph has to write all 256 bytes of the
        // other, and if FreeType renders nothing, the font's cell must be blank too.
        uint8_t cell[16][16], want[16][16] = {};
        font.RenderGlyph(index, cell);
        fontmake::Glyph g;
        if (face.Render(c, true, g)) {
            ++drawn;
            for (int32_t y = 0; y < g.rows; ++y)
                for (int32_t x = 0; x < g.width; ++x) {
                    // g.top counts upwards from the baseline: with the baseline at 13 and a top of
                    // 10, the glyph's first row lands in row 3. Column 0 is left blank, and pixels
                    // outside the cell are cut.
                    const int32_t col = at.left + g.left + x, row = at.baseline - g.top + y;
                    if (col >= 1 && col < 16 && row >= 0 && row < 16 && g.At(x, y))
                        want[row][col] = 255;
                }
        }
        ASSERT_EQ(std::memcmp(cell, want, sizeof cell), 0) << std::hex << c;
    }
    EXPECT_EQ(ascii, 94);
    EXPECT_EQ(hangul, 2350); // every KS X 1001 syllable
    EXPECT_GT(symbols, 900);
    EXPECT_GT(extended, 0);
    // Blank cells also compare equal, so this requires that more than 2444 characters really
    // rendered.
    EXPECT_GT(drawn, 2350 + 94);
}

TEST(FntRepertoire, TheDemoFontIsFontmakesDefault) {
    NANUM_OR_SKIP();
    const std::string path = dusk::test::BinDir() + "/data/misc/돋음12.fnt";
    const std::string built = dusk::test::ReadFile(path);
    if (built.empty())
        GTEST_SKIP() << "the demo fonts are not built (" << dusk::test::BinDir() << "/data/misc)";
    fontmake::Face face;
    ASSERT_TRUE(face.Open(nanum::Font("NanumGothic.ttf")));
    const auto made = fontmake::MakeFnt(face, fontmake::DefaultFntPixels);
    EXPECT_TRUE(built == std::string(made.begin(), made.end()));
    // Hangul glyphs are about 12 pixels tall and no wider than their 12-pixel pitch.
    ZGlyphFont font(nullptr);
    font.glyphs = made;
    uint8_t cell[16][16];
    font.RenderGlyph(ZGlyphIndex(0xC7D1, false), cell); // 한
    // With these start values a blank cell gives a height of -1 - 16 + 1 = -16 and fails the first
    // check below.
    int32_t top = 16, bottom = -1, right = 0;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
            if (cell[r][c]) {
                top = std::min(top, r);
                bottom = std::max(bottom, r);
                right = std::max(right, c);
            }
    EXPECT_GE(bottom - top + 1, 10);
    EXPECT_LE(bottom - top + 1, 13);
    // This is a column index, not a width: with column 0 blank, columns 1 to 12 hold the glyph.
    EXPECT_LE(right, 12);
}

} // namespace
