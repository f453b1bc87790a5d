/*
 * Writes a bitmap as an uncompressed 24-bit BMP: headers and pixel rows are assembled in one
 * string, which then goes to disk in a single write. Header fields not set by hand stay zero from
 * the initial fill, as do the padding bytes.
 */
#include "tools/pettool/ModelBmp.h"

#include <fstream>

#include "render/ZBitmap.h"

bool ZWriteModelBmp(const std::string& path, const ZBitmap& image) {
    const int32_t w = image.Width(), h = image.Height();
    // BMP rows are padded to a multiple of 4 bytes: w = 5 gives 15 pixel bytes and a stride of 16.
    const int32_t stride = (w * 3 + 3) & ~3;
    std::string out(54 + size_t(stride) * size_t(h), '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + size_t(i)] = char((v >> (8 * i)) & 255);
    };
    out[0] = 'B', out[1] = 'M';
    put32(2, uint32_t(out.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    out[26] = 1, out[28] = 24;
    const ZRgbQuad* palette = image.Palette();
    const int32_t bytes = image.BitCount() / 8;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* src = image.Row(y);
        char* dst = &out[54 + size_t(h - 1 - y) * size_t(stride)]; // bottom-up
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = src + x * bytes;
            // With a palette, a pixel is one byte used as an index.
            ZRgbQuad c = palette ? palette[src[x]] : ZRgbQuad{p[0], p[1], p[2], 0};
            dst[x * 3] = char(c.blue), dst[x * 3 + 1] = char(c.green), dst[x * 3 + 2] = char(c.red);
        }
    }
    std::ofstream f(path, std::ios::binary);
    f.write(out.data(), std::streamsize(out.size()));
    return bool(f);
}
