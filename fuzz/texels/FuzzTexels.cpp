// Images reach the video devices as a header and pixels taken from files: the first 40 bytes are
// the header (an 8-bit image's palette follows it), the rest the pixels; the texture flags and
// the level size come from the header's spare fields.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "plugin/video/ZTexels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t headerBytes = sizeof(ZBitmapInfoHeader) + 256 * sizeof(ZRgbQuad);
    if (size < headerBytes)
        return 0;
    std::vector<uint8_t> block(data, data + headerBytes);
    ZBitmapInfoHeader header;
    std::memcpy(&header, block.data(), sizeof header);
    // Keep images small enough to run quickly; the pixels must cover the rows the header names.
    header.width = header.width % 64;
    header.height = header.height % 64;
    std::memcpy(block.data(), &header, sizeof header);
    const int32_t w = header.width, h = header.height < 0 ? -header.height : header.height;
    const size_t stride =
        (static_cast<size_t>(w < 0 ? 0 : w) * header.bitCount / 8 + 3) & ~size_t{3};
    std::vector<uint8_t> pixels(data + headerBytes, data + size);
    pixels.resize(std::max<size_t>(pixels.size(), stride * static_cast<size_t>(h) + 4));
    ZRgbaImage image;
    if (!ZDecodeImage(reinterpret_cast<const ZBitmapInfoHeader*>(block.data()), pixels.data(),
                      image))
        return 0;
    const uint32_t flags = header.clrImportant;
    const int slot = ZTexelSlotFor(header.bitCount, flags);
    const int32_t lw = 1 + static_cast<int32_t>(header.xPelsPerMeter & 127);
    const int32_t lh = 1 + static_cast<int32_t>(header.yPelsPerMeter & 127);
    std::vector<uint8_t> rgba;
    ZBoxFilter(image, lw, lh, rgba);
    std::vector<uint8_t> packed(static_cast<size_t>(lw) * lh * 4);
    ZPackTexels(rgba.data(), lw * lh, slot, flags, image.hasAlpha, packed.data());
    std::vector<uint32_t> wide(static_cast<size_t>(lw) * lh);
    ZExpandTexels(packed.data(), lw * lh, slot, wide.data());
    return 0;
}
