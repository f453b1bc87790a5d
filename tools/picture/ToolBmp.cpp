/*
 * Builds a BMP file in memory from a checked picture and writes it out in one go, with an empty
 * result standing for a refused picture.
 */
#include "tools/picture/ToolBmp.h"

#include <cstdio>

namespace toolbmp {

std::vector<uint8_t> EncodeBmp(const Picture& picture) {
    std::vector<uint8_t> out;
    if (picture.width <= 0 || picture.height <= 0 || (picture.bits != 8 && picture.bits != 24))
        return out;
    const int32_t rowBytes = picture.width * picture.bits / 8;
    if (picture.pixels.size() != size_t(rowBytes) * size_t(picture.height))
        return out;
    if (picture.bits == 8 && !picture.palette.empty() && picture.palette.size() != 768)
        return out;
    // Rounds up to a multiple of four: 5 pixels of 24 bits take 15 bytes and are stored in 16.
    const int32_t stride = (rowBytes + 3) & ~3;
    // 256 entries of four bytes, so pixels start at 1078 with a palette and at 54 without.
    const uint32_t paletteBytes = picture.bits == 8 ? 1024 : 0;
    const uint32_t offset = 14 + 40 + paletteBytes;
    const uint32_t fileSize = offset + uint32_t(stride) * uint32_t(picture.height);
    out.reserve(fileSize);
    const auto u16 = [&](uint32_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    // Low half first, as BMP numbers are little-endian.
    const auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    out.push_back('B');
    out.push_back('M');
    u32(fileSize);
    u32(0);
    u32(offset);
    u32(40);
    u32(uint32_t(picture.width));
    u32(uint32_t(picture.height)); // positive: rows bottom-up
    u16(1);
    u16(uint32_t(picture.bits));
    u32(0);
    u32(uint32_t(stride) * uint32_t(picture.height));
    u32(2835);
    u32(2835);
    u32(picture.bits == 8 ? 256 : 0);
    u32(0);
    for (uint32_t i = 0; i < paletteBytes / 4; ++i) {
        if (picture.palette.empty()) {
            out.insert(out.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
        } else {
            const uint8_t* rgb = &picture.palette[3 * i];
            // The picture keeps red, green, blue; the file wants blue, green, red and a zero byte.
            out.insert(out.end(), {rgb[2], rgb[1], rgb[0], 0});
        }
    }
    // Starts with the last row, to match the positive height in the header.
    for (int32_t y = picture.height - 1; y >= 0; --y) {
        const uint8_t* row = picture.pixels.data() + size_t(y) * size_t(rowBytes);
        out.insert(out.end(), row, row + rowBytes);
        out.insert(out.end(), size_t(stride - rowBytes), 0);
    }
    return out;
}

bool WriteBmp(const std::string& path, const Picture& picture) {
    const std::vector<uint8_t> bytes = EncodeBmp(picture);
    if (bytes.empty())
        return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    // The file is closed even after a short write, and a failing fclose counts too, since buffered
    // bytes may reach the disk only then.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

} // namespace toolbmp
