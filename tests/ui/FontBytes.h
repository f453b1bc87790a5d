#pragma once

#include <cstdint>
#include <vector>

#include "ui/ZGlyphIndex.h"

// Small hand-made fonts for the tests.
namespace fontbytes {

// A ".fnt" of `glyphs` records, all blank.
inline std::vector<uint8_t> Fnt(int32_t glyphs) {
    return std::vector<uint8_t>(size_t(glyphs) * 32, 0);
}
// Sets the row word of a ".fnt" glyph.
inline void FntRow(std::vector<uint8_t>& font, int32_t index, int32_t row, uint16_t word) {
    font[size_t(index) * 32 + row * 2] = uint8_t(word >> 8);
    font[size_t(index) * 32 + row * 2 + 1] = uint8_t(word);
}

// A ".zft" of the whole repertoire with cell S and depth 1 or 4, all blank, advances `advance`.
struct Zft {
    int32_t cell, depth, rowBytes, recordBytes;
    std::vector<uint8_t> bytes;
    Zft(int32_t s, int32_t d, uint16_t advance = 0, int32_t glyphs = ZGlyphRepertoire::Count)
        : cell(s), depth(d), rowBytes((d * s + 7) / 8), recordBytes(s * ((d * s + 7) / 8) + 2) {
        bytes.assign(16 + size_t(recordBytes) * glyphs, 0);
        Put32(4, uint32_t(s));
        Put32(8, d == 1 ? 0 : 1);
        for (int32_t g = 0; g < glyphs; ++g) {
            uint8_t* r = Record(g);
            r[recordBytes - 2] = uint8_t(advance);
            r[recordBytes - 1] = uint8_t(advance >> 8);
        }
    }
    void Put32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = uint8_t(v >> (8 * i));
    }
    uint8_t* Record(int32_t index) { return bytes.data() + 16 + size_t(index) * recordBytes; }
    void SetAdvance(int32_t index, uint16_t advance) {
        Record(index)[recordBytes - 2] = uint8_t(advance);
        Record(index)[recordBytes - 1] = uint8_t(advance >> 8);
    }
    // Lights pixel (x, y) of a glyph: one bit, or a nibble value for four bits.
    void Light(int32_t index, int32_t x, int32_t y, uint8_t nibble = 15) {
        uint8_t* row = Record(index) + size_t(y) * rowBytes;
        if (depth == 1)
            row[x / 8] |= uint8_t(0x80 >> (x % 8));
        else
            row[x / 2] |= uint8_t(nibble << (x % 2 ? 0 : 4));
    }
};

} // namespace fontbytes
