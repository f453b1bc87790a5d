#pragma once

#include <cstdint>

// A 5 x 7 pixel font of capital letters, digits and a little punctuation, for the launcher's
// painted labels. Each glyph is seven rows of five bits, the top row first, bit 4 the leftmost.
struct LauncherGlyph {
    char character;
    uint8_t rows[7];
};

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kGlyphAdvance = 6;

// The glyph of a character, null for one the font lacks (drawn as a blank).
const LauncherGlyph* LauncherFindGlyph(char c);
