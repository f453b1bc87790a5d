#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "devices/ZBitmapHeader.h"
#include "devices/ZVideoDevice.h"
#include "plugin/software/ZPixelLayout.h"
#include "plugin/software/ZTexelBlock.h"

// The software device's texture table: 2048 handles, 1-63 for light maps and 64-2047 for the
// rest, in the colour buffer's layout. Every texture is 128 x 128 texels, whatever the image. A
// light map keeps its image's size (each side rounded up to a power of two, at most
// MaxLightMapSide): its pages are 128 x 256 luxels, and squeezing one into 128 x 128 would let a
// face whose light starts on an odd row take its first row from the face above it.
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
    static constexpr int MaxLightMapShift = 8;
    static constexpr int MaxLightMapSide = 1 << MaxLightMapShift;

    ZSoftwareTextures();
    ~ZSoftwareTextures();
    ZSoftwareTextures(const ZSoftwareTextures&) = delete;
    ZSoftwareTextures& operator=(const ZSoftwareTextures&) = delete;

    // The lowest free handle of the range the flags ask for, or 0 when the header is not an
    // image this device can take or the range is full.
    int32_t Create(const ZBitmapInfoHeader* header, uint32_t textureFlags);
    // Fills the texture by nearest sampling: texel (i, j) from image row i x height / H and
    // column j x width / W (W x H the texture's size; a light map first takes the size of this
    // image). 8-bit images go through the palette that follows the header,
    // 24-bit ones are blue, green, red; other bit counts give black texels. Rows are top row
    // first, each padded to a multiple of 4 bytes. Unknown handles and bad headers do nothing.
    void Upload(int32_t handle, const ZBitmapInfoHeader* header, const void* pixels,
                const ZPixelLayout& layout);
    void Release(int32_t handle);
    void ReleaseAll();

    // The texels of a handle (no texels when it has no texture).
    ZTexelBlock Block(int32_t handle) const {
        if (handle <= 0 || handle >= TableSize || !table[handle].texels)
            return {};
        const Entry& e = table[handle];
        return {e.texels.get(), e.widthShift, e.heightShift};
    }
    const uint16_t* Texels(int32_t handle) const { return Block(handle).texels; }
    int Count() const { return count; }
    size_t Bytes() const;

    // Whether an image header describes something Create accepts.
    static bool Acceptable(const ZBitmapInfoHeader* header);

  private:
    struct Entry {
        std::unique_ptr<uint16_t[]> texels;
        uint8_t widthShift = SizeShift;
        uint8_t heightShift = SizeShift;
        bool lightMap = false;
    };
    // Gives an entry the size of a light-map image.
    static void SizeLightMap(Entry& entry, const ZBitmapInfoHeader* header);

    Entry table[TableSize];
    int count = 0;
};
