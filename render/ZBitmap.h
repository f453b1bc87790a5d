#pragma once

#include <cstdint>

#include "devices/ZBitmapHeader.h"

// The in-memory image every loader produces and every texture is made from: an image header
// (followed by a 256-entry palette for 8-bit images) and rows stored top row first, each padded
// to a multiple of 4 bytes. Header and pixels are one allocation, the pixels after the header.
class ZBitmap {
  public:
    // Largest width or height accepted, and the largest pixel block; bigger images are refused
    // so that a corrupt header cannot ask for an absurd allocation.
    static constexpr int32_t MaxSide = 16384;
    static constexpr int64_t MaxPixelBytes = int64_t(256) << 20;

    ZBitmapInfoHeader* header = nullptr;
    uint8_t* pixels = nullptr;
    int32_t stride = 0;
    int32_t borrowed = 0; // 0: header and pixels belong to this bitmap

    // A zeroed image of 8, 24 or 32 bits; null when the size or bit count is refused.
    static ZBitmap* Create(int32_t width, int32_t height, int32_t bitCount);
    // Row stride in bytes, computed wide so that it cannot overflow; -1 when refused.
    static int64_t StrideFor(int64_t width, int32_t bitCount);

    ZBitmap() = default;
    ~ZBitmap();
    ZBitmap(const ZBitmap&) = delete;
    ZBitmap& operator=(const ZBitmap&) = delete;

    int32_t Width() const { return header->width; }
    int32_t Height() const { return header->height; }
    int32_t BitCount() const { return header->bitCount; }
    // The palette after the header, or null for images above 8 bits.
    ZRgbQuad* Palette() const;
    uint8_t* Row(int32_t y) const { return pixels + int64_t(y) * stride; }

    // Every second pixel of every second row (at least one of each); the palette is copied.
    ZBitmap* Halved() const;
    // The inclusive rectangle as a new image of the same bit count; null when it does not lie
    // inside this image.
    ZBitmap* Cropped(int32_t left, int32_t top, int32_t right, int32_t bottom) const;
    // A 32-bit image of this image's size whose colours come from this image and whose alpha is
    // the mask's byte at the same row and column. Null unless the mask has 8 bits and is at
    // least as large as this image.
    ZBitmap* JoinedWithMask(const ZBitmap& mask) const;
};
