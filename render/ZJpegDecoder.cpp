#include <csetjmp>
#include <cstdio>
#include <cstring>

// The decoder library's header expects the standard definitions first.
#include <jerror.h>
#include <jpeglib.h>

#include "render/ZImageDecoders.h"

namespace {

// The library's own error handler ends the process; ours jumps back to the decoder, and a
// premature end of data (which the library only warns about, padding the picture with grey)
// counts as an error too.
struct JpegErrors {
    jpeg_error_mgr base;
    jmp_buf escape;
    bool truncated;
};

void OnJpegError(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    std::longjmp(errors->escape, 1);
}

void OnJpegMessage(j_common_ptr info, int level) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    if (level < 0 && errors->base.msg_code == JWRN_JPEG_EOF)
        errors->truncated = true;
}

void OnJpegOutput(j_common_ptr) {}

// Decodes into an image made once the size is known; kept apart so that no object with a
// destructor lives across the jump.
bool Decode(jpeg_decompress_struct& info, JpegErrors& errors, const uint8_t* data, size_t size,
            ZBitmap*& bitmap) {
    if (setjmp(errors.escape))
        return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        return false;
    if (info.num_components == 1) {
        info.out_color_space = JCS_GRAYSCALE;
    } else if (info.num_components == 3) {
        info.out_color_space = JCS_EXT_BGR;
    } else {
        return false; // four-channel pictures have no colour conversion here
    }
    const int channels = info.num_components;
    if (info.image_width > uint32_t(ZBitmap::MaxSide) ||
        info.image_height > uint32_t(ZBitmap::MaxSide))
        return false;
    bitmap = ZBitmap::Create(int32_t(info.image_width), int32_t(info.image_height),
                             channels == 1 ? 8 : 24);
    if (!bitmap)
        return false;
    if (channels == 1) {
        ZRgbQuad* palette = bitmap->Palette();
        for (int i = 0; i < 256; ++i)
            palette[i] = ZRgbQuad{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    }
    jpeg_start_decompress(&info);
    if (info.output_width != info.image_width || info.output_height != info.image_height ||
        info.output_components != channels)
        return false;
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = bitmap->Row(int32_t(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
        if (errors.truncated)
            return false;
    }
    jpeg_finish_decompress(&info);
    return !errors.truncated;
}

} // namespace

ZBitmap* ZDecodeJpeg(const uint8_t* data, size_t size) {
    if (!data || size == 0)
        return nullptr;
    jpeg_decompress_struct info;
    std::memset(&info, 0, sizeof(info));
    JpegErrors errors;
    std::memset(&errors, 0, sizeof(errors));
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnJpegError;
    errors.base.emit_message = OnJpegMessage;
    errors.base.output_message = OnJpegOutput;
    errors.truncated = false;

    ZBitmap* bitmap = nullptr;
    bool ok = Decode(info, errors, data, size, bitmap);
    jpeg_destroy_decompress(&info);
    if (!ok) {
        delete bitmap;
        return nullptr;
    }
    return bitmap;
}
