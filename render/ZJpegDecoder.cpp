#include <csetjmp>
#include <cstdio>
#include <cstring>

// The decoder library's header expects the standard definitions first.
#include <jerror.h>
#include <jpeglib.h>

#include "render/ZImageDecoders.h"

namespace {

// Corrupt or truncated data is refused. The library's own error handler ends the process; ours
// jumps back to the decoder. Damaged data the library only warns about (a premature end, bad
// Huffman or arithmetic codes, a missing restart marker), decoding on with grey or garbage,
// counts as an error too.
struct JpegErrors {
    jpeg_error_mgr base;
    jmp_buf escape;
    bool corrupt;
};

// The most pixel bytes one byte of a stream can give. A Huffman-coded block takes at least one
// bit per component and scan, so no complete Huffman stream, in any sampling, expands more than
// about 1400 times; a header declaring far more than its data can hold (a few hundred bytes
// asking for hundreds of megabytes) is refused before any pixel memory is taken.
constexpr int64_t kMaxExpansion = 2048;

void OnJpegError(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    std::longjmp(errors->escape, 1);
}

void OnJpegMessage(j_common_ptr info, int level) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    // Level -1 is a warning; all but the notes on unknown version and transform codes are about
    // damaged data.
    const int code = errors->base.msg_code;
    if (level < 0 && code != JWRN_JFIF_MAJOR && code != JWRN_ADOBE_XFORM)
        errors->corrupt = true;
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
    // The size caps of every image (as for BMP files) and what the data can hold, before the
    // library or the image takes memory for the pixels.
    if (info.image_width > uint32_t(ZBitmap::MaxSide) ||
        info.image_height > uint32_t(ZBitmap::MaxSide) || errors.corrupt)
        return false;
    const int64_t stride = ZBitmap::StrideFor(info.image_width, channels == 1 ? 8 : 24);
    const int64_t pixelBytes = stride * int64_t(info.image_height);
    if (stride < 0 || pixelBytes > ZBitmap::MaxPixelBytes ||
        pixelBytes > kMaxExpansion * int64_t(size))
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
        info.output_components != channels || errors.corrupt)
        return false;
    // A decode that gives fewer rows than declared has run out of data, warned or not. The
    // arithmetic decoder meets a marker without a word, and decodes on from zeros: in a one-scan
    // stream, meeting it while more rows of blocks remain than the decoder works ahead of its
    // output (one, for smoothing subsampled colour) means the data ended early.
    const bool arithmeticOneScan = info.arith_code && !jpeg_has_multiple_scans(&info);
    const JDIMENSION blockRow = JDIMENSION(info.max_v_samp_factor) * DCTSIZE;
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = bitmap->Row(int32_t(info.output_scanline));
        if (jpeg_read_scanlines(&info, &row, 1) != 1 || errors.corrupt)
            return false;
        if (arithmeticOneScan && info.unread_marker != 0 &&
            info.output_height - info.output_scanline > 2 * blockRow)
            return false;
    }
    jpeg_finish_decompress(&info);
    return !errors.corrupt;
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
    errors.corrupt = false;

    ZBitmap* bitmap = nullptr;
    bool ok = Decode(info, errors, data, size, bitmap);
    jpeg_destroy_decompress(&info);
    if (!ok) {
        delete bitmap;
        return nullptr;
    }
    return bitmap;
}
