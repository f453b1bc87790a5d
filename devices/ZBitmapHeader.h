#pragma once

#include <cstdint>

// The 40-byte image header handed to video devices (the layout of a BMP info header). For 8-bit
// images it is followed by a 256-entry palette of ZRgbQuad.
#pragma pack(push, 1)
struct ZBitmapInfoHeader {
    uint32_t size = 40;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 1;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;
};

struct ZRgbQuad {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
    uint8_t reserved;
};
#pragma pack(pop)

static_assert(sizeof(ZBitmapInfoHeader) == 40, "image header is 40 bytes");
static_assert(sizeof(ZRgbQuad) == 4, "palette entry is 4 bytes");
