#pragma once

#include <cstdint>
#include <vector>

// PNG files for the tools that make pictures for people (icons, the README's screenshots).
namespace toolpng {

// An 8-bit RGB (channels 3) or RGBA (channels 4) picture, top row first, as a whole PNG file;
// empty when the sizes do not agree with the pixels or the packing fails.
std::vector<uint8_t> EncodePng(const std::vector<uint8_t>& pixels, int32_t width, int32_t height,
                               int32_t channels);

} // namespace toolpng
