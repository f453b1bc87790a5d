/*
 * Packs the rows into one zlib stream and wraps it in the three chunks a plain PNG needs,
 * returning nothing unless the sizes agree.
 */
#include "tools/picture/ToolPng.h"

#include <zlib.h>

namespace toolpng {

namespace {

void PutBigEndian(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

// type must have four letters. The length counts the data alone, while the checksum covers type
// and data, hence start is taken after the length.
void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    PutBigEndian(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBigEndian(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

} // namespace

std::vector<uint8_t> EncodePng(const std::vector<uint8_t>& pixels, int32_t width, int32_t height,
                               int32_t channels) {
    std::vector<uint8_t> out;
    if (width <= 0 || height <= 0 || (channels != 3 && channels != 4))
        return out;
    const size_t rowBytes = size_t(width) * size_t(channels);
    if (pixels.size() != rowBytes * size_t(height))
        return out;
    std::vector<uint8_t> raw;
    // Each row gets one extra byte for its filter: a 2 by 2 RGB picture takes 7 bytes a row, 14 in
    // all.
    raw.reserve((rowBytes + 1) * size_t(height));
    for (int32_t y = 0; y < height; ++y) {
        raw.push_back(0); // no filter
        raw.insert(raw.end(), pixels.begin() + long(rowBytes * size_t(y)),
                   pixels.begin() + long(rowBytes * size_t(y + 1)));
    }
    // Holds the worst-case size at first; compress2 replaces it with the real one, to which packed
    // is then shortened.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 9) != Z_OK)
        return out;
    packed.resize(packedSize);
    const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    out.assign(signature, signature + sizeof signature);
    std::vector<uint8_t> header;
    // The header's order is fixed: width, height, then the five single bytes, 13 in all.
    PutBigEndian(header, uint32_t(width));
    PutBigEndian(header, uint32_t(height));
    // 8 bits, RGB or RGBA, deflate, no filter, no interlace.
    header.insert(header.end(), {8, uint8_t(channels == 4 ? 6 : 2), 0, 0, 0});
    Chunk(out, "IHDR", header);
    Chunk(out, "IDAT", packed);
    Chunk(out, "IEND", {});
    return out;
}

} // namespace toolpng
