/*
 * Owns the texel blocks behind the device's texture handles and converts images into them. Create
 * claims a slot by allocating its texels, Upload converts and resamples an image into that block,
 * and Release empties the slot; a slot counts as taken exactly when its texels pointer is set.
 * Create and Upload both check the header with Acceptable, so the size arithmetic works on
 * bounded, positive sides.
 */
#include "plugin/software/ZSoftwareTextures.h"

#include <algorithm>

#include "devices/ZVideoDevice.h"

ZSoftwareTextures::ZSoftwareTextures() = default;
ZSoftwareTextures::~ZSoftwareTextures() = default;

namespace {

// Finds the smallest shift whose power of two covers the side, stopping at MaxLightMapShift: 100
// gives 7 (128 texels), 256 gives 8, and 300 also stays at 8, so such an image is sampled down.
uint8_t ShiftFor(int side) {
    uint8_t shift = 0;
    while (shift < ZSoftwareTextures::MaxLightMapShift && (1 << shift) < side)
        ++shift;
    return shift;
}

} // namespace

void ZSoftwareTextures::SizeLightMap(Entry& entry, const ZBitmapInfoHeader* header) {
    const uint8_t w = ShiftFor(header->width), h = ShiftFor(header->height);
    // An unchanged size keeps the block and its address. A new size frees the old block, so a
    // ZTexelBlock obtained earlier then points at freed memory; the new block starts zeroed.
    if (entry.texels && w == entry.widthShift && h == entry.heightShift)
        return;
    entry.widthShift = w;
    entry.heightShift = h;
    entry.texels = std::make_unique<uint16_t[]>(size_t(1) << (w + h));
}

size_t ZSoftwareTextures::Bytes() const {
    size_t bytes = 0;
    for (const Entry& e : table)
        if (e.texels)
            bytes += (size_t(1) << (e.widthShift + e.heightShift)) * sizeof(uint16_t);
    return bytes;
}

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
    // The texels are allocated before the handle is returned, as an entry without them would be
    // handed out again by the next call.
    for (int handle = first; handle <= last; ++handle) {
        Entry& e = table[handle];
        if (!e.texels) {
            e.lightMap = (textureFlags & ZTex::LightMap) != 0;
            if (e.lightMap) {
                SizeLightMap(e, header);
            } else {
                e.widthShift = e.heightShift = SizeShift;
                e.texels = std::make_unique<uint16_t[]>(Size * Size);
            }
            ++count;
            return handle;
        }
    }
    return 0;
}

void ZSoftwareTextures::Upload(int32_t handle, const ZBitmapInfoHeader* header, const void* pixels,
                               const ZPixelLayout& layout) {
    if (handle <= 0 || handle >= TableSize || !table[handle].texels || !Acceptable(header))
        return;
    Entry& entry = table[handle];
    if (entry.lightMap)
        SizeLightMap(entry, header);
    uint16_t* texels = entry.texels.get();
    const int sizeW = 1 << entry.widthShift, sizeH = 1 << entry.heightShift;
    if (!pixels || (header->bitCount != 8 && header->bitCount != 24)) {
        std::fill_n(texels, sizeW * sizeH, 0);
        return;
    }
    const int width = header->width;
    const int height = header->height;
    // Rows are padded to 4 bytes: a 24-bit image 5 pixels wide has 15 bytes a row, and (15 + 3) &
    // ~3 gives a stride of 16.
    const size_t stride = (static_cast<size_t>(width) * header->bitCount / 8 + 3) & ~size_t(3);
    const auto* bytes = static_cast<const uint8_t*>(pixels);

    uint16_t palette[256];
    if (header->bitCount == 8) {
        // The palette block always follows the 40-byte header with 256 entries.
        const auto* quads = reinterpret_cast<const ZRgbQuad*>(header + 1);
        for (int i = 0; i < 256; ++i)
            palette[i] = layout.FromRgb(quads[i].red, quads[i].green, quads[i].blue);
    }
    for (int i = 0; i < sizeH; ++i) {
        // The division rounds down, so the source row stays below height: for 200 rows into 128,
        // the last texel row 127 reads row 127 * 200 / 128 = 198.
        const uint8_t* row = bytes + static_cast<size_t>(int64_t(i) * height / sizeH) * stride;
        uint16_t* out = texels + i * sizeW;
        if (header->bitCount == 8) {
            for (int j = 0; j < sizeW; ++j)
                out[j] = palette[row[int64_t(j) * width / sizeW]];
        } else {
            for (int j = 0; j < sizeW; ++j) {
                const uint8_t* p = row + static_cast<size_t>(int64_t(j) * width / sizeW) * 3;
                out[j] = layout.FromRgb(p[2], p[1], p[0]);
            }
        }
    }
}

void ZSoftwareTextures::Release(int32_t handle) {
    if (handle > 0 && handle < TableSize && table[handle].texels) {
        // Assigning a fresh entry frees the texels and restores the default shifts. The check
        // above keeps a second release of the same handle from lowering count again.
        table[handle] = Entry{};
        --count;
    }
}

void ZSoftwareTextures::ReleaseAll() {
    for (Entry& e : table)
        e = Entry{};
    count = 0;
}
