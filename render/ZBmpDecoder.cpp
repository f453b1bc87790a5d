#include <cstring>

#include "render/ZImageDecoders.h"

namespace {

constexpr size_t FileHeaderBytes = 14;
constexpr uint32_t InfoHeaderBytes = 40;
constexpr uint32_t CompressionNone = 0;
constexpr uint32_t CompressionBitFields = 3;

uint32_t Read32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t Read16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

// Bit-field images whose masks are exactly the plain 32-bit layout read like uncompressed ones.
bool PlainBitFields(const uint8_t* data, size_t size) {
    constexpr size_t masks = FileHeaderBytes + InfoHeaderBytes;
    if (size < masks + 12)
        return false;
    return Read32(data + masks) == 0x00FF0000 && Read32(data + masks + 4) == 0x0000FF00 &&
           Read32(data + masks + 8) == 0x000000FF;
}

} // namespace

ZBitmap* ZDecodeBmp(const uint8_t* data, size_t size) {
    if (!data || size < FileHeaderBytes + InfoHeaderBytes)
        return nullptr;
    const uint64_t pixelOffset = Read32(data + 10);
    const uint8_t* info = data + FileHeaderBytes;
    const uint32_t headerSize = Read32(info);
    const int32_t width = int32_t(Read32(info + 4));
    const int32_t height = int32_t(Read32(info + 8));
    const int32_t bitCount = Read16(info + 14);
    const uint32_t compression = Read32(info + 16);
    const uint32_t colourCount = Read32(info + 32);

    // Core headers, top-down rows (negative height) and packed or run-length pixels are not ours.
    if (headerSize < InfoHeaderBytes || headerSize > size - FileHeaderBytes)
        return nullptr;
    if (width < 1 || height < 1)
        return nullptr;
    if (bitCount != 8 && bitCount != 24 && bitCount != 32)
        return nullptr;
    if (compression != CompressionNone &&
        !(compression == CompressionBitFields && bitCount == 32 && PlainBitFields(data, size)))
        return nullptr;

    const int64_t stride = ZBitmap::StrideFor(width, bitCount);
    if (stride < 0 || height > ZBitmap::MaxSide)
        return nullptr;
    // Every row must lie inside the file; the last row may lack its padding.
    const uint64_t rowBytes = uint64_t(width) * uint64_t(bitCount / 8);
    const uint64_t pixelBytes = uint64_t(stride) * uint64_t(height - 1) + rowBytes;
    if (pixelOffset < FileHeaderBytes || pixelOffset > size || pixelBytes > size - pixelOffset)
        return nullptr;

    // Only 8-bit images have a palette: at most 256 entries, after the header, inside the file.
    uint64_t paletteEntries = 0;
    if (bitCount == 8) {
        paletteEntries = colourCount ? colourCount : 256;
        if (paletteEntries > 256)
            return nullptr;
        const uint64_t paletteStart = FileHeaderBytes + uint64_t(headerSize);
        if (paletteStart + paletteEntries * 4 > size)
            return nullptr;
    }

    ZBitmap* bitmap = ZBitmap::Create(width, height, bitCount);
    if (!bitmap)
        return nullptr;
    if (paletteEntries)
        std::memcpy(bitmap->Palette(), data + FileHeaderBytes + headerSize,
                    size_t(paletteEntries) * 4);
    const uint8_t* pixels = data + pixelOffset;
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(bitmap->Row(y), pixels + uint64_t(height - 1 - y) * uint64_t(stride),
                    size_t(rowBytes));
    return bitmap;
}
