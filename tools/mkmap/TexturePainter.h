#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkmap {

// An 8-bit texture with its own 256-colour palette.
struct PaletteImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // width x height indices, top row first
    std::vector<uint8_t> palette; // 256 x red, green, blue
};

// Draws one of the built-in patterns: "tiles" (floor tiles), "plaster" (wall), "ceiling"
// (ceiling panels), "board" (a blackboard in a wooden frame), "wood" (door planks), "sky" (the
// night sky behind windows; a texture with "sky" in its name shows the sky box). False for
// an unknown pattern.
bool PaintTexture(const std::string& pattern, int width, int height, PaletteImage& out);

// The names PaintTexture knows, for messages.
const char* KnownPatterns();

// The six faces of the night sky box, in the order and with the suffixes the game loads them:
// "ft", "bk", "lf", "rt", "dn", "up". Face 0 holds the moon.
extern const char* const kSkyFaces[6];
bool PaintSkyFace(int face, int size, PaletteImage& out);

} // namespace mkmap
