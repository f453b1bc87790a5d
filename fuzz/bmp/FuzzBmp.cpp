// BMP decoding and the image operations the texture cache applies to what it decodes.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "render/ZImageDecoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<ZBitmap> image(ZDecodeBmp(data, size));
    if (!image)
        return 0;
    std::unique_ptr<ZBitmap> half(image->Halved());
    std::unique_ptr<ZBitmap> part(image->Cropped(0, 0, image->Width() / 2, image->Height() / 2));
    if (image->BitCount() == 8)
        std::unique_ptr<ZBitmap> joined(image->JoinedWithMask(*image));
    return 0;
}
