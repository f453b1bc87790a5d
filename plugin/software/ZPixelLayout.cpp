#include "plugin/software/ZPixelLayout.h"

namespace {

// Lowest set bit and run length of a mask; false unless the mask is one run inside 16 bits.
bool Describe(uint32_t mask, int& position, int& width) {
    if (mask == 0 || mask > 0xFFFF)
        return false;
    position = 0;
    while (!(mask & (1u << position)))
        ++position;
    uint32_t run = mask >> position;
    if (run & (run + 1))
        return false;
    width = 0;
    while (run & (1u << width))
        ++width;
    return width <= 8;
}

} // namespace

ZPixelLayout::ZPixelLayout() {
    Take(0x7C00, 0x03E0, 0x001F);
}

ZPixelLayout::ZPixelLayout(uint32_t redMask, uint32_t greenMask, uint32_t blueMask) {
    int p = 0, w = 0;
    bool ok = Describe(redMask, p, w) && Describe(greenMask, p, w) && Describe(blueMask, p, w) &&
              !(redMask & greenMask) && !(redMask & blueMask) && !(greenMask & blueMask);
    if (ok) {
        Take(redMask, greenMask, blueMask);
    } else {
        Take(0x7C00, 0x03E0, 0x001F);
        valid = false;
    }
}

void ZPixelLayout::Take(uint32_t redMask, uint32_t greenMask, uint32_t blueMask) {
    const uint32_t masks[3] = {redMask, greenMask, blueMask};
    dropMask = 0;
    carryMask = 0;
    for (int c = 0; c < 3; ++c) {
        mask[c] = masks[c];
        Describe(masks[c], position[c], width[c]);
        dropMask |= masks[c] & ~(1u << position[c]);
        // The carry out of a channel lands on the bit above it: the dropped lowest bit of the
        // next channel, or bit 16 for the top one. Masks are contiguous but may leave gaps, so
        // the carry bit is never a data bit after the drop.
        carryBit[c] = 1u << (position[c] + width[c]);
        carryMask |= carryBit[c];
    }
}
