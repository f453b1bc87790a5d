#pragma once

#include <memory>
#include <string>

class ZBitmap;

namespace mkpet {

struct Colour {
    int r = 200, g = 200, b = 200;
};

// Paints a 24-bit texture of one of the built-in patterns: "solid", "cloth" (woven fabric),
// "skin", "hair", "face" (skin with eyes, brows and a closed mouth), "face-open" (mouth open),
// "face-shut" (eyes shut), "wood" (planks), "metal" (brushed), "clock" (a dial with twelve
// marks). colour is the main colour, second the pattern's other one (stripes, eyes, marks).
// Null for an unknown pattern or a size outside 8..256.
std::unique_ptr<ZBitmap> PaintModelTexture(const std::string& pattern, int width, int height,
                                           Colour colour, Colour second);

const char* KnownModelPatterns();

} // namespace mkpet
