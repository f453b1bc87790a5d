// Image headers and pixels, as they come from image files, going into the software device's
// textures. Input: texture flags (4 bytes), the 40-byte header, the 256-entry palette for 8-bit
// images, then the pixel rows. Pixels are only uploaded when the input holds all the rows the
// header describes, as the texture cache guarantees; the block is copied to its exact size so
// that any read past the rows is caught.
#include <cstdint>
#include <cstring>
#include <vector>

#include "plugin/software/ZSoftwareDevice.h"

namespace {

void Take(const uint8_t*& data, size_t& size, void* out, size_t want) {
    const size_t n = size < want ? size : want;
    std::memset(out, 0, want);
    if (n)
        std::memcpy(out, data, n);
    data += n;
    size -= n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint32_t flags = 0;
    Take(data, size, &flags, sizeof flags);
    std::vector<uint8_t> header(sizeof(ZBitmapInfoHeader) + 256 * sizeof(ZRgbQuad), 0);
    Take(data, size, header.data(), sizeof(ZBitmapInfoHeader));
    const auto* info = reinterpret_cast<const ZBitmapInfoHeader*>(header.data());
    if (info->bitCount == 8)
        Take(data, size, header.data() + sizeof(ZBitmapInfoHeader), 256 * sizeof(ZRgbQuad));

    ZSoftwareDevice device(8, 8);
    const int32_t handle = device.CreateTexture(info, flags);
    if (handle == 0)
        return 0;
    const int64_t stride = (static_cast<int64_t>(info->width) * info->bitCount / 8 + 3) & ~3;
    const int64_t needed = stride * info->height;
    if (needed <= 0 || static_cast<uint64_t>(needed) > size)
        return 0;
    std::vector<uint8_t> pixels(data, data + needed);
    device.UploadTexture(handle, info, pixels.data(), flags);

    ZVertex v[4] = {};
    const float corners[4][2] = {{0, 0}, {7, 0}, {7, 7}, {0, 7}};
    ZVertex* list[5];
    for (int k = 0; k < 4; ++k) {
        v[k].sx = corners[k][0];
        v[k].sy = corners[k][1];
        v[k].sz = 0.5f;
        v[k].u = v[k].lu = corners[k][0] / 7;
        v[k].v = v[k].lv = corners[k][1] / 7;
        list[k] = &v[k];
    }
    list[4] = nullptr;
    const uint32_t drawFlags = (flags & ZTex::LightMap)
                                   ? static_cast<uint32_t>(handle) << ZDraw::LightMapShift
                                   : static_cast<uint32_t>(handle);
    device.DrawPolygon(list, drawFlags, 4);
    device.ReleaseTexture(handle);
    return 0;
}
