#pragma once

#include <cstdint>

// The texels of one software texture: width x height 16-bit texels, top row first, each side a
// power of two (2 to the shift). Textures are 128 x 128; light maps keep their page's size.
struct ZTexelBlock {
    const uint16_t* texels = nullptr;
    uint8_t widthShift = 7;
    uint8_t heightShift = 7;

    int Width() const { return 1 << widthShift; }
    int Height() const { return 1 << heightShift; }
    explicit operator bool() const { return texels != nullptr; }
};
