#pragma once

#include <cstdint>

// The 16-bit pixel layout of the software colour buffer and of its textures, given by three
// channel masks (5-5-5 unless a display surface asks for another one). Channels are widened to
// 8 bits by repeating their top bits, so full intensity stays full.
class ZPixelLayout {
  public:
    enum Channel { Red = 0, Green = 1, Blue = 2 };

    // The default 5-5-5 layout.
    ZPixelLayout();
    // Masks that are empty, not one run of bits or overlapping give the default layout instead;
    // Valid() tells whether the given masks were taken.
    ZPixelLayout(uint32_t redMask, uint32_t greenMask, uint32_t blueMask);

    bool Valid() const { return valid; }
    uint32_t Mask(int channel) const { return mask[channel]; }
    int Position(int channel) const { return position[channel]; }
    int Width(int channel) const { return width[channel]; }

    // An 8-bit channel c becomes (c >> (8 - width)) << position.
    uint16_t FromRgb(uint32_t red, uint32_t green, uint32_t blue) const {
        return static_cast<uint16_t>(((red >> (8 - width[Red])) << position[Red]) |
                                     ((green >> (8 - width[Green])) << position[Green]) |
                                     ((blue >> (8 - width[Blue])) << position[Blue]));
    }
    // ARGB (alpha ignored).
    uint16_t FromArgb(uint32_t argb) const {
        return FromRgb((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
    }
    // The raw value of one channel of a pixel.
    uint32_t Field(uint32_t pixel, int channel) const {
        return (pixel & mask[channel]) >> position[channel];
    }
    // One channel widened to 8 bits.
    uint32_t Wide(uint32_t pixel, int channel) const {
        return Widen(Field(pixel, channel), width[channel]);
    }
    uint16_t White() const { return static_cast<uint16_t>(mask[Red] | mask[Green] | mask[Blue]); }

    // Additive blend with saturation: each channel loses its lowest bit, the two pixels are
    // added, and a channel whose sum carried out of it becomes its maximum.
    uint16_t AddSaturate(uint32_t a, uint32_t b) const {
        uint32_t sum = (a & dropMask) + (b & dropMask);
        uint32_t carries = sum & carryMask;
        uint32_t saturated = 0;
        for (int c = 0; c < 3; ++c)
            saturated |= (carries & carryBit[c]) ? mask[c] : 0;
        return static_cast<uint16_t>((sum & dropMask) | saturated);
    }

    // 8-bit widening of a field of the given width by repeating its top bits.
    static uint32_t Widen(uint32_t field, int bits) {
        uint32_t v = field << (8 - bits);
        for (int filled = bits; filled < 8; filled += bits)
            v |= v >> filled;
        return v & 0xFF;
    }

    bool IsDefault555() const {
        return mask[Red] == 0x7C00 && mask[Green] == 0x03E0 && mask[Blue] == 0x001F;
    }
    bool operator==(const ZPixelLayout& other) const {
        return mask[0] == other.mask[0] && mask[1] == other.mask[1] && mask[2] == other.mask[2];
    }

  private:
    void Take(uint32_t redMask, uint32_t greenMask, uint32_t blueMask);

    uint32_t mask[3] = {};
    int position[3] = {};
    int width[3] = {};
    uint32_t dropMask = 0;
    uint32_t carryMask = 0;
    uint32_t carryBit[3] = {};
    bool valid = true;
};
