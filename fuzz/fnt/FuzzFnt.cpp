// The ".fnt" glyph font over any bytes: every glyph of the repertoire and beyond is rendered
// into the cache, and texts taken from the input itself are drawn.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/ZGlyphFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZGlyphFont font(nullptr);
    font.glyphs.assign(data, data + size);
    uint8_t cell[ZGlyphFont::Cell][ZGlyphFont::Cell];
    for (int32_t index : {0, 1, 33, 1248, 3647, 3648, 100000})
        font.RenderGlyph(index, cell);
    font.DrawText(nullptr, 0, 0, "A \xB0\xA1\xC7\xD1\xCA\xA1\xB1\x41\xA3\xC1\xB0");
    font.fixedPitch = 0;
    font.fullWidth = 1;
    // The input as a text too: any bytes, half characters and all.
    const std::string text(reinterpret_cast<const char*>(data), size < 512 ? size : 512);
    font.DrawText(nullptr, 10, 10, text.c_str());
    return 0;
}
