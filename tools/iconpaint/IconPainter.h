#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/fontmake/FontRaster.h"

// The icon painter: icons described by drawing operations, packed into sheets of one size,
// painted with anti-aliased edges (4 x 4 samples a pixel) on black and written as 24-bit BMP
// files with the icon table that cuts them. The icons are drawn with added light (black adds
// nothing), so they need no alpha: the software device has none.
//
// Description, one statement a line ("#" starts a comment):
//     sheets STEM WIDTH HEIGHT             the sheets: STEM1.bmp, STEM2.bmp, ... (at most 8)
//     icon NAME ANCHOR X Y W H COLOUR      a new icon: its place on the 640 x 480 layout
//     fill X Y W H RGB                     rectangle
//     frame X Y W H T RGB                  rectangle outline of thickness T
//     disc X Y R RGB                       circle
//     ring X Y R T RGB                     circle outline of thickness T
//     line X0 Y0 X1 Y1 T RGB               thick line
//     poly RGB X0 Y0 X1 Y1 X2 Y2 ...       filled polygon (even-odd)
//     text X Y PIXELS RGB WORDS...         text, X the centre and Y the baseline
//     copy NAME                            the drawing of an icon described before
// Coordinates are pixels of the icon's own cell; RGB is six hex digits.
namespace iconpaint {

struct Op {
    std::string kind;
    std::vector<float> numbers;
    uint32_t rgb = 0xFFFFFF;
    std::string text; // CP949
};

struct IconSpec {
    std::string name; // CP949
    int32_t anchor = 0, x = 0, y = 0, width = 0, height = 0;
    std::string colour;
    std::vector<Op> ops;
    int32_t sheet = 0, sheetX = 0, sheetY = 0; // where the packer put it
};

struct Sheet {
    static constexpr int32_t MaxSheets = 8;
    std::string stem;
    int32_t width = 0, height = 0;
    int32_t count = 0; // sheets used, after packing
    std::vector<IconSpec> icons;
    std::string File(int32_t sheet) const { return stem + std::to_string(sheet + 1) + ".bmp"; }
};

// Reads a description; false with a reason naming the line on an error.
bool ReadDescription(const std::string& text, Sheet& out, std::string& error);
// Places every icon on the sheets (rows, one pixel apart; a new sheet when an icon fits on no
// row of the ones before); false when they need more than MaxSheets.
bool Pack(Sheet& sheet, std::string& error);
// Paints the sheets (24 bits each). The face draws "text" (may be null: no text is drawn).
std::vector<fontmake::Picture> Paint(const Sheet& sheet, const fontmake::Face* face);
// The icon table of the sheets, its counts given as the reader wants them.
std::string IconTable(const Sheet& sheet);

} // namespace iconpaint
