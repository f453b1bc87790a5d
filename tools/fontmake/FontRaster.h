#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/picture/ToolBmp.h"

#include <ft2build.h>
#include FT_FREETYPE_H

// One face of an outline font through FreeType, and the rules by which fontmake lays its
// glyphs into cells. The tests draw with the same rules to compare the game's fonts with
// FreeType's own rendering.
namespace fontmake {

// Default pixel size of the ".fnt" glyphs: the cells are 16 x 16 and the fixed-pitch advances
// 6 and 12 pixels, so Korean glyphs must be about 12 pixels wide.
constexpr int32_t DefaultFntPixels = 12;
constexpr int32_t DefaultConsolePixels = 13;
constexpr int32_t TitleCell = 40;
constexpr int32_t TitleImage = 256;
constexpr const char* TitleCharacters =
    "!\"#?;'*,.:0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// A rendered glyph: rows of 0-255 coverage (0 or 255 for one-bit rendering).
struct Glyph {
    int32_t left = 0, top = 0; // bitmap offset from the pen and above the baseline
    int32_t width = 0, rows = 0;
    int32_t advance = 0; // pixels, rounded
    std::vector<uint8_t> pixels;
    uint8_t At(int32_t x, int32_t y) const { return pixels[size_t(y) * width + x]; }
};

class Face {
  public:
    Face() = default;
    ~Face();
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    bool Open(const std::string& path);
    bool SetPixels(int32_t pixels);
    // Ascender in pixels at the current size: the baseline's row below a cell's top.
    int32_t Ascender() const;
    int32_t LineHeight() const; // ascender - descender
    // false when the font has no glyph for the character.
    bool Render(uint32_t codepoint, bool oneBit, Glyph& out) const;

  private:
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// The Unicode character of a repertoire glyph index (0 when the cell holds none: the unused
// cells, and the cells whose CP949 code has no character).
uint32_t RepertoireCharacter(int32_t index);
// The CP949 code a repertoire index stands for (0 for the unused ASCII cell).
uint32_t RepertoireCode(int32_t index);

// Where a glyph's bitmap goes in a cell: column = pen + left + CellLeft, row = baseline - top.
struct CellPlacement {
    int32_t left; // first column of the pen
    int32_t baseline;
};
// ".fnt": column 0 of a cell never shows, so the pen is at column 1; the line is centred in
// the cell's height.
CellPlacement FntPlacement(const Face& face);
// ".zft", title and console cells: pen at column 0, baseline at the ascender.
CellPlacement CellTopPlacement(const Face& face);
// The largest pixel size whose line height fits a cell of the given height.
int32_t PixelsForCell(Face& face, int32_t cell);

// Glyph cells of a whole font file.
std::vector<uint8_t> MakeFnt(Face& face, int32_t pixels);
std::vector<uint8_t> MakeZft(Face& face, int32_t cell, int32_t depth);

// A top-row-first image (8 bits grey, or 24 bits blue, green, red) and its BMP file.
using Picture = toolbmp::Picture;
using toolbmp::WriteBmp;
Picture MakeTitle(Face& face, int32_t image); // image 0 or 1
Picture MakeConsoleGrid(Face& face, int32_t pixels);
Picture MakeConsoleBackground();

} // namespace fontmake
