#include <cstring>

#include "foundation/ZByteReader.h"
#include "render/ZImageDecoders.h"

namespace {

constexpr size_t FileHeaderBytes = 14;
constexpr size_t PixelOffsetAt = 10; // in the file header
constexpr uint32_t InfoHeaderBytes = 40;
constexpr uint32_t CompressionNone = 0;
constexpr uint32_t CompressionBitFields = 3;

// Bit-field images whose masks are exactly the plain 32-bit layout read like uncompressed ones.
bool PlainBitFields(const ZByteReader& file) {
    ZByteReader masks = file.Range(FileHeaderBytes + InfoHeaderBytes, 12);
    const uint32_t red = masks.U32(), green = masks.U32(), blue = masks.U32();
    return masks.Ok() && red == 0x00FF0000 && green == 0x0000FF00 && blue == 0x000000FF;
}

} // namespace

ZBitmap* ZDecodeBmp(const uint8_t* data, size_t size) {
    const ZByteReader file(data, size);
    if (!data || !file.Fits(FileHeaderBytes + InfoHeaderBytes))
        return nullptr;
    ZByteReader fileHeader = file.Range(PixelOffsetAt, 4);
    const uint64_t pixelOffset = fileHeader.U32();
    ZByteReader info = file.Range(FileHeaderBytes, InfoHeaderBytes);
    const uint32_t headerSize = info.U32();
    const int32_t width = info.I32();
    const int32_t height = info.I32();
    info.Skip(2); // planes
    const int32_t bitCount = info.U16();
    const uint32_t compression = info.U32();
    info.Skip(12); // image size, resolutions
    const uint32_t colourCount = info.U32();

    // Core headers, top-down rows (negative height) and packed or run-length pixels are not ours.
    if (headerSize < InfoHeaderBytes || headerSize > size - FileHeaderBytes)
        return nullptr;
    if (width < 1 || height < 1)
        return nullptr;
    if (bitCount != 8 && bitCount != 24 && bitCount != 32)
        return nullptr;
    if (compression != CompressionNone &&
        !(compression == CompressionBitFields && bitCount == 32 && PlainBitFields(file)))
        return nullptr;

    const int64_t stride = ZBitmap::StrideFor(width, bitCount);
    if (stride < 0 || height > ZBitmap::MaxSide)
        return nullptr;
    // Every row must lie inside the file; the last row may lack its padding.
    const uint64_t rowBytes = uint64_t(width) * uint64_t(bitCount / 8);
    const uint64_t pixelBytes = uint64_t(stride) * uint64_t(height - 1) + rowBytes;
    if (pixelOffset < FileHeaderBytes)
        return nullptr;
    const ZByteReader pixels = file.Range(size_t(pixelOffset), size_t(pixelBytes));
    if (!pixels.Ok())
        return nullptr;

    // Only 8-bit images have a palette: at most 256 entries, after the header, inside the file.
    ZByteReader palette;
    if (bitCount == 8) {
        const uint64_t paletteEntries = colourCount ? colourCount : 256;
        if (paletteEntries > 256)
            return nullptr;
        palette = file.Range(FileHeaderBytes + headerSize, size_t(paletteEntries) * 4);
        if (!palette.Ok())
            return nullptr;
    }

    ZBitmap* bitmap = ZBitmap::Create(width, height, bitCount);
    if (!bitmap)
        return nullptr;
    if (palette.Size())
        std::memcpy(bitmap->Palette(), palette.Bytes().data(), palette.Size());
    const uint8_t* rows = pixels.Bytes().data();
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(bitmap->Row(y), rows + uint64_t(height - 1 - y) * uint64_t(stride),
                    size_t(rowBytes));
    return bitmap;
}
