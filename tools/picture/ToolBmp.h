#pragma once

#include <cstdint>
#include <string>
#include <vector>

// BMP files for the tools that paint the game's pictures at build time.
namespace toolbmp {

// A top-row-first picture. 8 bits: one palette index a pixel, with a palette of 256 red, green,
// blue triples (a grey ramp when the palette is empty). 24 bits: blue, green, red a pixel, the
// order of the file.
struct Picture {
    int32_t width = 0, height = 0, bits = 8;
    std::vector<uint8_t> pixels;  // width * bits / 8 per row, unpadded
    std::vector<uint8_t> palette; // 768 bytes or empty
};

// The whole file (rows bottom-up, padded to four bytes); empty for a picture whose sizes do not
// agree with its pixels.
std::vector<uint8_t> EncodeBmp(const Picture& picture);
bool WriteBmp(const std::string& path, const Picture& picture);

} // namespace toolbmp
