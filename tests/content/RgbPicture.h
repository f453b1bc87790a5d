/*
 * Holds a picture as tightly packed RGB bytes and saves it as a PNG with zlib alone. Pixels are
 * set through At, then SaveRgbPng builds the whole file in memory before it opens the path, so a
 * failed compression touches nothing on disk.
 */
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <zlib.h>

#include "tests/support/TestSupport.h"

namespace dusk::test {

// Red, green, blue bytes, top row first.
struct RgbPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;

    RgbPicture(int w, int h) : width(w), height(h), rgb(size_t(w) * size_t(h) * 3, 0) {}
    // x and y must lie inside the picture. At a width of 10, At(2, 1) is byte (10 + 2) * 3 = 36.
    uint8_t* At(int x, int y) { return rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3; }
};

// Writes the picture as an 8-bit RGB PNG, for looking at.
inline bool SaveRgbPng(const std::string& path, const RgbPicture& picture) {
    std::vector<uint8_t> raw;
    for (int y = 0; y < picture.height; ++y) {
        // PNG wants a filter type before each row; 0 means unfiltered.
        raw.push_back(0);
        const uint8_t* row = picture.rgb.data() + size_t(y) * size_t(picture.width) * 3;
        raw.insert(raw.end(), row, row + size_t(picture.width) * 3);
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 6) != Z_OK)
        return false;
    // compress2 replaced the upper bound with the real size.
    packed.resize(packedSize);
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    auto be32 = [](std::vector<uint8_t>& out, uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            out.push_back(uint8_t(v >> s));
    };
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        std::vector<uint8_t> c;
        be32(c, uint32_t(data.size()));
        c.insert(c.end(), type, type + 4);
        c.insert(c.end(), data.begin(), data.end());
        // The checksum covers type and data but not the length, hence the 4 bytes skipped.
        be32(c, uint32_t(crc32(0, c.data() + 4, uInt(c.size() - 4))));
        file.insert(file.end(), c.begin(), c.end());
    };
    std::vector<uint8_t> header;
    be32(header, uint32_t(picture.width));
    be32(header, uint32_t(picture.height));
    header.insert(header.end(), {8, 2, 0, 0, 0});
    chunk("IHDR", header);
    chunk("IDAT", packed);
    chunk("IEND", {});
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    // fclose comes first so the file is closed even after a short write.
    return std::fclose(f) == 0 && ok;
}

// Where this run's pictures are kept for looking at.

} // namespace dusk::test
