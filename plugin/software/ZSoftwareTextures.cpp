#include "plugin/software/ZSoftwareTextures.h"

#include <algorithm>

#include "devices/ZVideoDevice.h"

ZSoftwareTextures::ZSoftwareTextures() = default;
ZSoftwareTextures::~ZSoftwareTextures() = default;

bool ZSoftwareTextures::Acceptable(const ZBitmapInfoHeader* header) {
    if (!header)
        return false;
    if (header->width <= 0 || header->height <= 0 || header->width > MaxImageSide ||
        header->height > MaxImageSide)
        return false;
    if (header->compression != 0)
        return false;
    // The image formats the texture loaders produce; 32-bit images are taken (and come out
    // black, as this device has no alpha), anything else is not an image of ours.
    return header->bitCount == 8 || header->bitCount == 24 || header->bitCount == 32;
}

int32_t ZSoftwareTextures::Create(const ZBitmapInfoHeader* header, uint32_t textureFlags) {
    if (!Acceptable(header))
        return 0;
    int first = FirstTexture, last = TableSize - 1;
    if (textureFlags & ZTex::LightMap) {
        first = FirstLightMap;
        last = LastLightMap;
    }
    for (int handle = first; handle <= last; ++handle) {
        if (!table[handle]) {
            table[handle] = std::make_unique<uint16_t[]>(Size * Size);
            ++count;
            return handle;
        }
    }
    return 0;
}

void ZSoftwareTextures::Upload(int32_t handle, const ZBitmapInfoHeader* header, const void* pixels,
                               const ZPixelLayout& layout) {
    if (handle <= 0 || handle >= TableSize || !table[handle] || !Acceptable(header))
        return;
    uint16_t* texels = table[handle].get();
    if (!pixels || (header->bitCount != 8 && header->bitCount != 24)) {
        std::fill_n(texels, Size * Size, 0);
        return;
    }
    const int width = header->width;
    const int height = header->height;
    const size_t stride = (static_cast<size_t>(width) * header->bitCount / 8 + 3) & ~size_t(3);
    const auto* bytes = static_cast<const uint8_t*>(pixels);

    uint16_t palette[256];
    if (header->bitCount == 8) {
        // The palette block always follows the 40-byte header with 256 entries.
        const auto* quads = reinterpret_cast<const ZRgbQuad*>(header + 1);
        for (int i = 0; i < 256; ++i)
            palette[i] = layout.FromRgb(quads[i].red, quads[i].green, quads[i].blue);
    }
    for (int i = 0; i < Size; ++i) {
        const uint8_t* row = bytes + static_cast<size_t>(i * height / Size) * stride;
        uint16_t* out = texels + i * Size;
        if (header->bitCount == 8) {
            for (int j = 0; j < Size; ++j)
                out[j] = palette[row[j * width / Size]];
        } else {
            for (int j = 0; j < Size; ++j) {
                const uint8_t* p = row + static_cast<size_t>(j * width / Size) * 3;
                out[j] = layout.FromRgb(p[2], p[1], p[0]);
            }
        }
    }
}

void ZSoftwareTextures::Release(int32_t handle) {
    if (handle > 0 && handle < TableSize && table[handle]) {
        table[handle].reset();
        --count;
    }
}

void ZSoftwareTextures::ReleaseAll() {
    for (auto& texture : table)
        texture.reset();
    count = 0;
}
