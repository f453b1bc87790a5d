#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkmap/TexturePainter.h"

namespace mkmap {

struct WadTexture {
    std::string name; // up to 15 characters
    PaletteImage image;
};

// A WAD3 archive of texture lumps: each a 40-byte record (name, size, four mip offsets), the four
// mip levels, the palette size (256), the palette and two spare bytes; then the directory.
std::vector<uint8_t> WriteWad(const std::vector<WadTexture>& textures);

} // namespace mkmap
