#include <cstring>

#include "render/ZImageDecoders.h"

namespace {

constexpr size_t RecordBytes = 40;     // name 16, width, height, four mip offsets
constexpr size_t PaletteFromEnd = 770; // 768 bytes of red, green, blue, then 2 spare bytes

uint32_t Read32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

ZBitmap* ZDecodeWadTexture(const uint8_t* lump, size_t size) {
    if (!lump || size < RecordBytes || size < PaletteFromEnd)
        return nullptr;
    const uint32_t width = Read32(lump + 16);
    const uint32_t height = Read32(lump + 20);
    const uint64_t firstLevel = Read32(lump + 24);
    if (width < 1 || height < 1 || width > uint32_t(ZBitmap::MaxSide) ||
        height > uint32_t(ZBitmap::MaxSide))
        return nullptr;
    // The first mip level must follow the record and lie inside the lump.
    const uint64_t levelBytes = uint64_t(width) * height;
    if (firstLevel < RecordBytes || firstLevel > size || levelBytes > size - firstLevel)
        return nullptr;

    ZBitmap* bitmap = ZBitmap::Create(int32_t(width), int32_t(height), 8);
    if (!bitmap)
        return nullptr;
    const uint8_t* rgb = lump + size - PaletteFromEnd;
    ZRgbQuad* palette = bitmap->Palette();
    for (int i = 0; i < 256; ++i) {
        palette[i].red = rgb[i * 3];
        palette[i].green = rgb[i * 3 + 1];
        palette[i].blue = rgb[i * 3 + 2];
        palette[i].reserved = 0;
    }
    const uint8_t* pixels = lump + firstLevel;
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(bitmap->Row(int32_t(y)), pixels + uint64_t(y) * width, width);
    return bitmap;
}
