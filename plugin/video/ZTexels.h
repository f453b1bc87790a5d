#pragma once

#include <cstdint>
#include <vector>

#include "devices/ZBitmapHeader.h"

// Texture pixel formats of the hardware devices, by slot:
//   0  16-bit without alpha (5-6-5)        1  the deepest plain RGB (8-8-8 in 32 bits)
//   2  16-bit with one alpha bit (1-5-5-5)  3  16-bit with alpha (4-4-4-4)
// Texels are packed as the masks say, red highest, exactly as the device stores them.
constexpr int kTexelSlots = 4;

struct ZTexelFormat {
    int32_t bytes;       // 2 or 4 per texel
    uint32_t mask[4];    // red, green, blue, alpha (0 = no alpha)
    uint8_t position[4]; // lowest bit of each mask
    uint8_t
        right[4]; // 8 minus the mask's width: an 8-bit channel c becomes (c >> right) << position
};

const ZTexelFormat& ZTexelFormatOf(int slot);

// The slot a texture is created in, from the image depth and the texture flags.
int ZTexelSlotFor(uint16_t bitCount, uint32_t textureFlags);

// Largest image side accepted; bigger headers are refused before any memory is taken.
constexpr int32_t kMaxImageSide = 8192;

// An image decoded to 8-bit red, green, blue, alpha quadruples, top row first.
struct ZRgbaImage {
    int32_t width = 0;
    int32_t height = 0;
    bool hasAlpha = false; // only 32-bit images carry their own alpha; others read as opaque
    std::vector<uint8_t> rgba;
};

// Decodes an 8-bit (palette after the header), 24-bit or 32-bit image whose rows are stored top
// row first and padded to 4 bytes. False for a null or unsupported header.
bool ZDecodeImage(const ZBitmapInfoHeader* header, const void* pixels, ZRgbaImage& image);

// Area-weighted resampling: each output texel is the average of the image area it covers, every
// source pixel counted in proportion to its overlap. Equal sizes copy.
void ZBoxFilter(const ZRgbaImage& image, int32_t width, int32_t height, std::vector<uint8_t>& out);

// The key colour of texture flag bits 13-27 in a slot's layout (alpha bits clear).
uint32_t ZKeyTexel(int slot, uint32_t textureFlags);

// Widens packed texels of a slot to 32-bit blue, green, red, alpha words (alpha 255 for slots
// without alpha), repeating each channel's top bits into its low bits as a display does.
void ZExpandTexels(const uint8_t* packed, int32_t count, int slot, uint32_t* out);

// Packs count RGBA texels into a slot's layout, applying the colour key and alpha-bit rules.
// out receives count * bytes of the slot.
void ZPackTexels(const uint8_t* rgba, int32_t count, int slot, uint32_t textureFlags,
                 bool sourceAlpha, uint8_t* out);
