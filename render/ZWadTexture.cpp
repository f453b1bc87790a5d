/*
 * Turns the bytes of one WAD texture lump into an 8-bit paletted bitmap, using only the first mip
 * level. Sizes and offsets are checked against the lump before the bitmap is created, so a refused
 * lump allocates nothing.
 */
#include <cstring>

#include "foundation/ZByteReader.h"
#include "render/ZImageDecoders.h"

namespace {

constexpr size_t NameBytes = 16;
constexpr size_t RecordBytes = 40;     // name 16, width, height, four mip offsets
constexpr size_t PaletteFromEnd = 770; // 768 bytes of red, green, blue, then 2 spare bytes
constexpr size_t PaletteBytes = 768;

} // namespace

// Returns null on failure; otherwise the caller owns the bitmap.
ZBitmap* ZDecodeWadTexture(const uint8_t* lump, size_t size) {
    const ZByteReader bytes(lump, size);
    if (!lump || !bytes.Fits(RecordBytes) || !bytes.Fits(PaletteFromEnd))
        return nullptr;
    ZByteReader record = bytes.Range(NameBytes, RecordBytes - NameBytes);
    const uint32_t width = record.U32();
    const uint32_t height = record.U32();
    const uint64_t firstLevel = record.U32();
    if (width < 1 || height < 1 || width > uint32_t(ZBitmap::MaxSide) ||
        height > uint32_t(ZBitmap::MaxSide))
        return nullptr;
    // The first mip level must follow the record and lie inside the lump.
    const uint64_t levelBytes = uint64_t(width) * height;
    if (firstLevel < RecordBytes)
        return nullptr;
    const ZByteReader level = bytes.Range(size_t(firstLevel), size_t(levelBytes));
    if (!level.Ok())
        return nullptr;

    ZBitmap* bitmap = ZBitmap::Create(int32_t(width), int32_t(height), 8);
    if (!bitmap)
        return nullptr;
    // The palette is found from the end of the lump, not through the mip offsets: in a lump of
    // 6252 bytes it fills bytes 5482 to 6249.
    const uint8_t* rgb = bytes.Range(size - PaletteFromEnd, PaletteBytes).Bytes().data();
    ZRgbQuad* palette = bitmap->Palette();
    for (int i = 0; i < 256; ++i) {
        palette[i].red = rgb[i * 3];
        palette[i].green = rgb[i * 3 + 1];
        palette[i].blue = rgb[i * 3 + 2];
        palette[i].reserved = 0;
    }
    const uint8_t* pixels = level.Bytes().data();
    // Source rows are packed width bytes apart, so at width 16 row 3 starts at byte 48. Going
    // through Row leaves the spacing of the destination rows to the bitmap.
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(bitmap->Row(int32_t(y)), pixels + uint64_t(y) * width, width);
    return bitmap;
}
