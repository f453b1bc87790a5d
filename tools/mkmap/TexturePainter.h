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
// (ceiling panels), "board" (a blackboard in a wooden frame), "wood" (door planks). False for
// an unknown pattern.
bool PaintTexture(const std::string& pattern, int width, int height, PaletteImage& out);

// The names PaintTexture knows, for messages.
const char* KnownPatterns();

} // namespace mkmap
