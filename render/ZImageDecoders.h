#pragma once

#include <cstddef>
#include <cstdint>

#include "render/ZBitmap.h"

// Decoders of the three picture formats, working on a complete file (or lump) in memory. Each
// returns a new image with its first row at the top, or null for anything it does not accept;
// none of them reads outside the bytes it is given.

// BMP: 8-bit (palette), 24-bit and 32-bit uncompressed bottom-up images. 1- and 4-bit,
// run-length, top-down and core-header files are refused.
ZBitmap* ZDecodeBmp(const uint8_t* data, size_t size);

// JPEG: one channel gives an 8-bit image with a grey palette, three channels a 24-bit image in
// blue, green, red order. Corrupt or truncated data is refused.
ZBitmap* ZDecodeJpeg(const uint8_t* data, size_t size);

// WAD3 texture lump: an 8-bit image of the first mip level with the lump's palette.
ZBitmap* ZDecodeWadTexture(const uint8_t* lump, size_t size);
