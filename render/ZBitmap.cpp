/*
 * Allocates images as one zeroed block and derives new images from existing ones. Every derived
 * image goes through the same creation step, which checks the size and lays out header, optional
 * palette and pixels; the operation then copies pixels row by row. Sources are left unchanged, and
 * the caller owns the image returned. A refused size or a failed pixel allocation comes back as
 * null.
 */
#include "render/ZBitmap.h"

#include <cstring>
#include <new>

namespace {

constexpr int32_t PaletteEntries = 256;
constexpr size_t PaletteBytes = PaletteEntries * sizeof(ZRgbQuad);

bool BitCountAccepted(int32_t bitCount) {
    return bitCount == 8 || bitCount == 24 || bitCount == 32;
}

} // namespace

int64_t ZBitmap::StrideFor(int64_t width, int32_t bitCount) {
    if (width < 1 || width > MaxSide || !BitCountAccepted(bitCount))
        return -1;
    // Rounds up to a multiple of 4: 5 pixels at 24 bits take 15 bytes, and (15 + 3) & ~3 gives 16.
    return (width * bitCount / 8 + 3) & ~int64_t(3);
}

ZBitmap* ZBitmap::Create(int32_t width, int32_t height, int32_t bitCount) {
    int64_t rowBytes = StrideFor(width, bitCount);
    if (rowBytes < 0 || height < 1 || height > MaxSide)
        return nullptr;
    // Sides within their own limit can still be too much together: 16384 x 16384 is exactly 256
    // MiB at 8 bits and passes, but 1 GiB at 32 bits and is refused.
    int64_t pixelBytes = rowBytes * height;
    if (pixelBytes > MaxPixelBytes)
        return nullptr;
    size_t headerBytes = sizeof(ZBitmapInfoHeader) + (bitCount <= 8 ? PaletteBytes : 0);
    auto* block = new (std::nothrow) uint8_t[headerBytes + size_t(pixelBytes)]();
    if (!block)
        return nullptr;
    auto* bitmap = new ZBitmap;
    bitmap->header = new (block) ZBitmapInfoHeader;
    bitmap->header->width = width;
    bitmap->header->height = height;
    bitmap->header->bitCount = uint16_t(bitCount);
    bitmap->header->sizeImage = uint32_t(pixelBytes);
    bitmap->pixels = block + headerBytes;
    bitmap->stride = int32_t(rowBytes);
    return bitmap;
}

ZBitmap::~ZBitmap() {
    // The header sits at the start of the block made by Create, so this one delete[] frees the
    // palette and pixels too.
    if (!borrowed)
        delete[] reinterpret_cast<uint8_t*>(header);
}

ZRgbQuad* ZBitmap::Palette() const {
    if (header->bitCount > 8)
        return nullptr;
    return reinterpret_cast<ZRgbQuad*>(reinterpret_cast<uint8_t*>(header) +
                                       sizeof(ZBitmapInfoHeader));
}

ZBitmap* ZBitmap::Halved() const {
    int32_t w = Width(), h = Height();
    int32_t nw = w / 2 > 0 ? w / 2 : 1;
    int32_t nh = h / 2 > 0 ? h / 2 : 1;
    ZBitmap* out = Create(nw, nh, BitCount());
    if (!out)
        return nullptr;
    if (ZRgbQuad* palette = Palette())
        std::memcpy(out->Palette(), palette, PaletteBytes);
    int32_t bytesPerPixel = BitCount() / 8;
    for (int32_t i = 0; i < nh; ++i) {
        // Rows are picked, not averaged, so palette indices keep their meaning. With h = 5 and nh
        // = 2 the rows taken are 0 and 2.
        const uint8_t* src = Row(int32_t(int64_t(i) * h / nh));
        uint8_t* dst = out->Row(i);
        for (int32_t j = 0; j < nw; ++j) {
            // The division comes before the multiplication by bytesPerPixel so that the offset
            // falls on a pixel start: j = 1, w = 5, nw = 2 at 3 bytes gives 2 * 3 = 6.
            const uint8_t* s = src + int64_t(j) * w / nw * bytesPerPixel;
            std::memcpy(dst + j * bytesPerPixel, s, size_t(bytesPerPixel));
        }
    }
    return out;
}

ZBitmap* ZBitmap::Cropped(int32_t left, int32_t top, int32_t right, int32_t bottom) const {
    // Both edges are inclusive: left 2 and right 5 give 4 columns, and right may be at most
    // Width() - 1.
    if (left < 0 || top < 0 || right < left || bottom < top || right >= Width() ||
        bottom >= Height())
        return nullptr;
    ZBitmap* out = Create(right - left + 1, bottom - top + 1, BitCount());
    if (!out)
        return nullptr;
    if (ZRgbQuad* palette = Palette())
        std::memcpy(out->Palette(), palette, PaletteBytes);
    int32_t bytesPerPixel = BitCount() / 8;
    // Pixel bytes without padding, since the strides of the two images can differ.
    size_t rowBytes = size_t(out->Width()) * bytesPerPixel;
    for (int32_t y = 0; y < out->Height(); ++y)
        std::memcpy(out->Row(y), Row(top + y) + int64_t(left) * bytesPerPixel, rowBytes);
    return out;
}

ZBitmap* ZBitmap::JoinedWithMask(const ZBitmap& mask) const {
    if (mask.BitCount() != 8 || mask.Width() < Width() || mask.Height() < Height())
        return nullptr;
    ZBitmap* out = Create(Width(), Height(), 32);
    if (!out)
        return nullptr;
    const ZRgbQuad* palette = Palette();
    int32_t bytesPerPixel = BitCount() / 8;
    for (int32_t y = 0; y < Height(); ++y) {
        const uint8_t* src = Row(y);
        const uint8_t* alpha = mask.Row(y);
        uint8_t* dst = out->Row(y);
        for (int32_t x = 0; x < Width(); ++x, dst += 4) {
            if (palette) {
                // An index byte is at most 255, so it cannot leave the 256-entry palette.
                const ZRgbQuad& c = palette[src[x]];
                dst[0] = c.blue;
                dst[1] = c.green;
                dst[2] = c.red;
            } else {
                // A 32-bit source loses its own fourth byte here; alpha comes from the mask alone.
                const uint8_t* s = src + x * bytesPerPixel;
                dst[0] = s[0];
                dst[1] = s[1];
                dst[2] = s[2];
            }
            dst[3] = alpha[x];
        }
    }
    return out;
}
