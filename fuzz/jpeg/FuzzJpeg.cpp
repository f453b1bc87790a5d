// JPEG decoding: corrupt, truncated and odd streams must be refused without leaving the decoder.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "render/ZImageDecoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<ZBitmap> image(ZDecodeJpeg(data, size));
    if (image)
        std::unique_ptr<ZBitmap> half(image->Halved());
    return 0;
}
