#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "devices/ZBitmapHeader.h"
#include "devices/ZVideoDevice.h"
#include "plugin/software/ZPixelLayout.h"

// The software device's texture table: 2048 handles, 1-63 for light maps and 64-2047 for the
// rest. Every texture is 128 x 128 texels in the colour buffer's layout, whatever the image.
class ZSoftwareTextures {
  public:
    static constexpr int Size = 128;
    static constexpr int SizeShift = 7;
    static constexpr int TableSize = ZTex::Handles;
    static constexpr int FirstLightMap = ZTex::FirstLightMap;
    static constexpr int LastLightMap = ZTex::LastLightMap;
    static constexpr int FirstTexture = ZTex::FirstTexture;
    // Larger images are refused: nothing the game loads comes near it, and it keeps every row
    // offset far from overflowing.
    static constexpr int MaxImageSide = 16384;

    ZSoftwareTextures();
    ~ZSoftwareTextures();
    ZSoftwareTextures(const ZSoftwareTextures&) = delete;
    ZSoftwareTextures& operator=(const ZSoftwareTextures&) = delete;

    // The lowest free handle of the range the flags ask for, or 0 when the header is not an
    // image this device can take or the range is full.
    int32_t Create(const ZBitmapInfoHeader* header, uint32_t textureFlags);
    // Fills the texture by nearest sampling: texel (i, j) from image row i x height / 128 and
    // column j x width / 128. 8-bit images go through the palette that follows the header,
    // 24-bit ones are blue, green, red; other bit counts give black texels. Rows are top row
    // first, each padded to a multiple of 4 bytes. Unknown handles and bad headers do nothing.
    void Upload(int32_t handle, const ZBitmapInfoHeader* header, const void* pixels,
                const ZPixelLayout& layout);
    void Release(int32_t handle);
    void ReleaseAll();

    // The texels of a handle, or null when it has no texture.
    const uint16_t* Texels(int32_t handle) const {
        return (handle > 0 && handle < TableSize) ? table[handle].get() : nullptr;
    }
    int Count() const { return count; }
    size_t Bytes() const { return static_cast<size_t>(count) * Size * Size * sizeof(uint16_t); }

    // Whether an image header describes something Create accepts.
    static bool Acceptable(const ZBitmapInfoHeader* header);

  private:
    std::unique_ptr<uint16_t[]> table[TableSize];
    int count = 0;
};
