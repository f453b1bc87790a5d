/*
 * Writes a picture as an uncompressed 24-bit BMP, passing each channel through a lookup table that
 * the caller fills beforehand with ZBuildGammaTable. The header is built byte by byte, then one
 * row buffer is refilled and written for each line.
 */
#include "plugin/video/ZScreenshot.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Bytes are stored low first whatever the host's order, as BMP requires.
void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

void ZBuildGammaTable(double gamma, uint8_t table[256]) {
    for (int i = 0; i < 256; ++i) {
        // With gamma 1.3, entry 64 is 256 * 0.25^(1/1.3), about 88.1, and is stored as 88.
        double v = 256.0 * std::pow(i / 256.0, 1.0 / gamma);
        int k = static_cast<int>(v);
        table[i] = static_cast<uint8_t>(k < 0 ? 0 : k > 255 ? 255 : k);
    }
}

bool ZWriteScreenshot(const char* path, int32_t width, int32_t height, const uint8_t* rgbTopFirst,
                      const uint8_t gamma[256]) {
    if (!path || width < 1 || height < 1 || !rgbTopFirst)
        return false;
    // Rounds up to a multiple of 4: 5 pixels are 15 bytes and take 16.
    const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(height);
    uint8_t header[54] = {};
    header[0] = 'B';
    header[1] = 'M';
    Put32(header + 2, 54 + imageBytes);
    Put32(header + 10, 54);
    Put32(header + 14, 40);
    Put32(header + 18, static_cast<uint32_t>(width));
    // A positive height tells readers that the bottom row comes first, hence the loop from the
    // last row down.
    Put32(header + 22, static_cast<uint32_t>(height));
    Put16(header + 26, 1);
    Put16(header + 28, 24);
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;
    std::vector<uint8_t> row(rowBytes, 0);
    for (int32_t y = height - 1; ok && y >= 0; --y) {
        const uint8_t* src = rgbTopFirst + static_cast<size_t>(y) * width * 3;
        for (int32_t x = 0; x < width; ++x) {
            // BMP wants blue first, so red and blue change places. The padding bytes keep their
            // initial zero.
            row[x * 3 + 0] = gamma[src[x * 3 + 2]];
            row[x * 3 + 1] = gamma[src[x * 3 + 1]];
            row[x * 3 + 2] = gamma[src[x * 3 + 0]];
        }
        ok = std::fwrite(row.data(), 1, rowBytes, file) == rowBytes;
    }
    // Closing comes first so that it happens after a failed write too; buffered data may also fail
    // only here.
    ok = (std::fclose(file) == 0) && ok;
    return ok;
}
