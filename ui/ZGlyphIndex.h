#pragma once

#include <cstdint>

// The glyph repertoire shared by the ".fnt" and ".zft" fonts: 96 ASCII cells, 12 rows of 96
// symbol cells (lead bytes 0xA1-0xAC) and 25 rows of 96 Hangul cells (lead bytes 0xB0-0xC8).
namespace ZGlyphRepertoire {
constexpr int32_t RowCells = 96;
constexpr int32_t SymbolFirst = 96;   // index of code 0xA1A0
constexpr int32_t HangulFirst = 1248; // index of code 0xB0A0
constexpr int32_t Count = 3648;
constexpr uint32_t FullWidthShift = 0xA380; // ASCII to the full-width row
constexpr uint32_t TrailFirst = 0xA0;       // trail bytes below this have no cell
} // namespace ZGlyphRepertoire

// One character of a CP949 text: a byte below 128, or a lead byte of 128 or more with the byte
// after it. A lead byte with nothing after it ends the text.
struct ZCharacter {
    uint32_t code = 0;  // byte, or lead * 256 + trail
    int32_t length = 0; // 1, 2, or 0 at the end of the text
};
ZCharacter ZNextCharacter(const char* text);

// The glyph index of a character code; 0 for every code outside the repertoire. With fullWidth,
// ASCII codes take the glyphs of the full-width row.
int32_t ZGlyphIndex(uint32_t code, bool fullWidth);
