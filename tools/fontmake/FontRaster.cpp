/*
 * Draws characters of a font with FreeType and packs them into font tables and pictures. For the
 * two tables, a repertoire index becomes a CP949 code and then a Unicode character; the title and
 * console pictures use their character codes directly. Face renders a character into a Glyph,
 * Stamp clips that into a cell, and the maker packs the result. Placements and line metrics read
 * the size last set on the Face, so a size must be chosen first, and the makers that take a Face
 * leave it at their own size.
 */
#include "tools/fontmake/FontRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/ZCodePage.h"
#include "ui/ZGlyphIndex.h"

namespace fontmake {

namespace {

// Key colour of the console grid: red 248, green 0, blue 0 is drawn transparent.
constexpr uint8_t KeyRed = 248;

int32_t Round26(FT_Pos value) {
    return int32_t((value + 32) >> 6);
}

// The first character of UTF-8 text, or 0.
uint32_t DecodeUtf8(const unsigned char* s) {
    if (s[0] < 0x80)
        return s[0];
    // n is the number of bytes that follow the lead byte; -1 marks a continuation byte standing
    // where a lead byte belongs.
    int n = s[0] >= 0xF0 ? 3 : s[0] >= 0xE0 ? 2 : s[0] >= 0xC0 ? 1 : -1;
    if (n < 0)
        return 0;
    // The mask keeps the lead byte's payload bits: for EA B0 80, n is 2, 0xEA & 0x0F is 0xA, and
    // the two following bytes bring it to 0xAC00.
    uint32_t c = s[0] & (0x3F >> n);
    for (int i = 1; i <= n; ++i) {
        // A terminating NUL fails this test too, so a cut-off sequence ends here without reading
        // past the text.
        if ((s[i] & 0xC0) != 0x80)
            return 0;
        c = c << 6 | (s[i] & 0x3F);
    }
    return s[n + 1] == 0 ? c : 0; // exactly one character
}

// Puts a glyph into a cell of coverage values (cut at the cell), keeping the brighter pixel.
void Stamp(const Glyph& g, int32_t penX, int32_t baseline, uint8_t* cell, int32_t stride,
           int32_t cellWidth, int32_t cellHeight, int32_t firstColumn = 0) {
    for (int32_t y = 0; y < g.rows; ++y) {
        // g.top counts upward from the baseline while rows count downward: with baseline 12 and
        // top 10 the glyph starts in row 2.
        const int32_t row = baseline - g.top + y;
        if (row < 0 || row >= cellHeight)
            continue;
        for (int32_t x = 0; x < g.width; ++x) {
            const int32_t col = penX + g.left + x;
            // The cell may lie inside a larger picture, where stride exceeds cellWidth; without
            // this cut a wide glyph would run into its neighbour.
            if (col < firstColumn || col >= cellWidth)
                continue;
            uint8_t& p = cell[size_t(row) * stride + col];
            p = std::max(p, g.At(x, y));
        }
    }
}

} // namespace

Face::~Face() {
    // The face must go first: releasing the library also destroys the faces it still holds, and a
    // later FT_Done_Face would touch freed memory.
    if (face)
        FT_Done_Face(face);
    if (library)
        FT_Done_FreeType(library);
}

bool Face::Open(const std::string& path) {
    if (!library && FT_Init_FreeType(&library) != 0)
        return false;
    return FT_New_Face(library, path.c_str(), 0, &face) == 0;
}

bool Face::SetPixels(int32_t pixels) {
    return face && pixels > 0 && FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels)) == 0;
}

int32_t Face::Ascender() const {
    return Round26(face->size->metrics.ascender);
}

int32_t Face::LineHeight() const {
    // FreeType's descender is normally negative, so subtracting it adds the rows below the
    // baseline. Each part is rounded by itself to agree with Ascender(): 14 and -3 give 17.
    return Round26(face->size->metrics.ascender) - Round26(face->size->metrics.descender);
}

bool Face::Render(uint32_t codepoint, bool oneBit, Glyph& out) const {
    out = Glyph();
    const FT_UInt index = FT_Get_Char_Index(face, codepoint);
    // Index 0 is the font's missing-glyph box; refusing it leaves the cell blank instead of
    // showing the box.
    if (index == 0)
        return false;
    const FT_Int32 flags = FT_LOAD_RENDER | (oneBit ? FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME
                                                    : FT_LOAD_TARGET_NORMAL);
    if (FT_Load_Glyph(face, index, flags) != 0)
        return false;
    // The slot belongs to the face and is overwritten by the next load, so the pixels are copied
    // out below.
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.width = int32_t(bitmap.width);
    out.rows = int32_t(bitmap.rows);
    out.advance = Round26(slot->advance.x);
    out.pixels.assign(size_t(out.width) * out.rows, 0);
    for (int32_t y = 0; y < out.rows; ++y) {
        const unsigned char* row = bitmap.buffer + y * bitmap.pitch;
        for (int32_t x = 0; x < out.width; ++x) {
            // One-bit rows are packed with the leftmost pixel in the top bit (x = 10 tests 0x20 of
            // byte 1) and widened to 0 or 255, so Stamp sees one format. The bitmap's own mode
            // decides, since a font's embedded bitmap can be one-bit even when grey was asked for.
            uint8_t v = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                            ? ((row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0)
                            : row[x];
            out.pixels[size_t(y) * out.width + x] = v;
        }
    }
    return true;
}

uint32_t RepertoireCode(int32_t index) {
    using namespace ZGlyphRepertoire;
    // The first 95 entries are ASCII 32 to 126, so index 33 is 'A'; the rest of this block has no
    // code.
    if (index < SymbolFirst)
        return index < 95 ? uint32_t(index + 32) : 0;
    if (index < HangulFirst) {
        const int32_t i = index - SymbolFirst;
        // Lead byte from the row, trail byte from the cell within it: the entry at SymbolFirst + 1
        // is 0xA1A1, and in the block below HangulFirst + 1 is 0xB0A1.
        return uint32_t((0xA1 + i / RowCells) << 8 | (0xA0 + i % RowCells));
    }
    if (index < Count) {
        const int32_t i = index - HangulFirst;
        return uint32_t((0xB0 + i / RowCells) << 8 | (0xA0 + i % RowCells));
    }
    return 0;
}

uint32_t RepertoireCharacter(int32_t index) {
    const uint32_t code = RepertoireCode(index);
    // A space needs no drawing, so it counts as no character and the table makers leave its record
    // zeroed.
    if (code == 0 || code == ' ')
        return 0;
    if (code < 0x80)
        return code;
    char text[3] = {char(code >> 8), char(code & 0xFF), 0};
    unsigned char utf8[8] = {};
    ZCp949ToUtf8(text, reinterpret_cast<char*>(utf8), sizeof utf8);
    const uint32_t c = DecodeUtf8(utf8);
    return c == '?' ? 0 : c; // the converter marks a code without a character with '?'
}

CellPlacement FntPlacement(const Face& face) {
    constexpr int32_t Cell = 16;
    // Centres the line in the 16 rows: line height 13 and ascender 11 put the baseline at 1 + 11 =
    // 12. A taller line starts at row 0 and is cut at the bottom.
    return CellPlacement{1, std::max(0, (Cell - face.LineHeight()) / 2) + face.Ascender()};
}

CellPlacement CellTopPlacement(const Face& face) {
    return CellPlacement{0, face.Ascender()};
}

// Tries sizes downward and takes the first whose line fits. The face stays set to the size
// returned, which MakeZft and MakeTitle rely on when they ignore the result.
int32_t PixelsForCell(Face& face, int32_t cell) {
    for (int32_t pixels = cell; pixels > 1; --pixels)
        if (face.SetPixels(pixels) && face.LineHeight() <= cell)
            return pixels;
    face.SetPixels(1);
    return 1;
}

std::vector<uint8_t> MakeFnt(Face& face, int32_t pixels) {
    constexpr int32_t Cell = 16;
    std::vector<uint8_t> out(size_t(ZGlyphRepertoire::Count) * 32, 0);
    if (!face.SetPixels(pixels))
        return {};
    const CellPlacement at = FntPlacement(face);
    Glyph g;
    for (int32_t index = 0; index < ZGlyphRepertoire::Count; ++index) {
        const uint32_t c = RepertoireCharacter(index);
        if (!c || !face.Render(c, true, g))
            continue;
        uint8_t cell[Cell * Cell] = {};
        // Column 0 stays empty, because the packing below has no bit for it.
        Stamp(g, at.left, at.baseline, cell, Cell, Cell, Cell, 1);
        uint8_t* record = out.data() + size_t(index) * 32;
        for (int32_t row = 0; row < Cell; ++row) {
            uint32_t word = 0;
            // Column 1 goes to bit 15 and column 15 to bit 1, high byte first: pixels in just
            // those two columns store 80 02.
            for (int32_t col = 1; col < Cell; ++col)
                if (cell[row * Cell + col])
                    word |= 1u << (16 - col);
            record[row * 2] = uint8_t(word >> 8);
            record[row * 2 + 1] = uint8_t(word);
        }
    }
    return out;
}

std::vector<uint8_t> MakeZft(Face& face, int32_t cell, int32_t depth) {
    // Rows are padded to whole bytes, and each record ends in a 2-byte advance: cell 12 at depth 4
    // gives 6 bytes a row and 12 * 6 + 2 = 74 a record.
    const int32_t rowBytes = (depth * cell + 7) / 8;
    const size_t recordBytes = size_t(cell) * rowBytes + 2;
    std::vector<uint8_t> out(16 + recordBytes * ZGlyphRepertoire::Count, 0);
    const auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = uint8_t(v >> (8 * i));
    };
    put32(4, uint32_t(cell));
    put32(8, depth == 1 ? 0 : 1);
    PixelsForCell(face, cell);
    const CellPlacement at = CellTopPlacement(face);
    std::vector<uint8_t> coverage(size_t(cell) * cell);
    Glyph g;
    for (int32_t index = 0; index < ZGlyphRepertoire::Count; ++index) {
        const uint32_t c = RepertoireCharacter(index);
        if (!c || !face.Render(c, depth == 1, g))
            continue;
        // Stamp keeps the brighter pixel, so without clearing, the previous glyph would show
        // through.
        std::fill(coverage.begin(), coverage.end(), 0);
        Stamp(g, at.left, at.baseline, coverage.data(), cell, cell, cell);
        uint8_t* record = out.data() + 16 + recordBytes * index;
        for (int32_t y = 0; y < cell; ++y)
            for (int32_t x = 0; x < cell; ++x) {
                const uint8_t v = coverage[size_t(y) * cell + x];
                uint8_t* byte = record + size_t(y) * rowBytes;
                if (depth == 1) {
                    if (v)
                        byte[x / 8] |= uint8_t(0x80 >> (x % 8));
                } else {
                    // The top four bits of the coverage are kept, the left pixel of each pair in
                    // the high half: 200 becomes 12.
                    byte[x / 2] |= uint8_t((v >> 4) << (x % 2 ? 0 : 4));
                }
            }
        // The game adds one pixel to every advance.
        const int32_t advance = std::max(0, g.advance - 1);
        // Stored low byte first; the clamp above keeps a zero advance from wrapping to 0xFFFF.
        record[recordBytes - 2] = uint8_t(advance);
        record[recordBytes - 1] = uint8_t(advance >> 8);
    }
    return out;
}

Picture MakeTitle(Face& face, int32_t image) {
    Picture p{TitleImage, TitleImage, 8, std::vector<uint8_t>(size_t(TitleImage) * TitleImage), {}};
    PixelsForCell(face, TitleCell);
    const CellPlacement at = CellTopPlacement(face);
    const int32_t perRow = TitleImage / TitleCell, perImage = perRow * perRow;
    const size_t count = std::strlen(TitleCharacters);
    Glyph g;
    for (int32_t cell = 0; cell < perImage; ++cell) {
        // Each image takes the next perImage characters of the list; cells past its end stay
        // black.
        const size_t i = size_t(image) * perImage + cell;
        if (i >= count || !face.Render(uint8_t(TitleCharacters[i]), false, g))
            continue;
        uint8_t* origin = p.pixels.data() + size_t(cell / perRow) * TitleCell * TitleImage +
                          (cell % perRow) * TitleCell;
        Stamp(g, at.left, at.baseline, origin, TitleImage, TitleCell, TitleCell);
    }
    return p;
}

Picture MakeConsoleGrid(Face& face, int32_t pixels) {
    constexpr int32_t Side = 128, W = 8, H = 16;
    Picture p{Side, Side, 24, std::vector<uint8_t>(size_t(Side) * Side * 3), {}};
    std::vector<uint8_t> coverage(size_t(Side) * Side, 0);
    face.SetPixels(pixels);
    const int32_t baseline = std::min(H - 1, face.Ascender());
    Glyph g;
    for (uint32_t c = 33; c < 127; ++c) {
        if (!face.Render(c, true, g))
            continue;
        // The character code is the cell number in a grid of 16 columns by 8 rows: 'A' (65) lands
        // in row 4, column 1, at pixel x 8, y 64.
        uint8_t* origin = coverage.data() + size_t(c / 16) * H * Side + (c % 16) * W;
        Stamp(g, 0, baseline, origin, Side, W, H);
    }
    for (size_t i = 0; i < coverage.size(); ++i) {
        const bool lit = coverage[i] != 0;
        p.pixels[i * 3 + 0] = lit ? 255 : 0;      // blue
        p.pixels[i * 3 + 1] = lit ? 255 : 0;      // green
        p.pixels[i * 3 + 2] = lit ? 255 : KeyRed; // red
    }
    return p;
}

Picture MakeConsoleBackground() {
    constexpr int32_t W = 640, H = 480;
    Picture p{W, H, 24, std::vector<uint8_t>(size_t(W) * H * 3), {}};
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            uint8_t* px = p.pixels.data() + (size_t(y) * W + x) * 3;
            // Shade runs from 16 in the top row to 63 in the bottom one, so even the doubled blue,
            // at most 126, fits a byte.
            const int32_t shade = 16 + 48 * y / H;
            px[0] = uint8_t(shade * 2); // blue
            px[1] = uint8_t(shade);
            px[2] = uint8_t(shade / 2);
        }
    return p;
}

} // namespace fontmake
