/*
 * Decodes BMP files into packed 24-bit pictures and blends such pictures into one another. The
 * decoder checks header, palette and pixel range in turn before it fills the result, so a failed
 * call leaves an empty picture. The two drawing functions work on that layout byte by byte,
 * treating the three colours alike, and clip to the pictures they are given.
 */
#include "Launcher/LauncherPicture.h"

#include <algorithm>

#include "foundation/ZByteReader.h"

namespace {

constexpr uint16_t kBmpMagic = 0x4D42; // "BM"
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kNoCompression = 0;

bool Fail(std::string* reason, const char* text) {
    if (reason)
        *reason = text;
    return false;
}

} // namespace

bool LauncherDecodeBmp(std::span<const uint8_t> file, LauncherImage& out, std::string* reason) {
    out = LauncherImage{};
    ZByteReader r(file);
    if (r.U16() != kBmpMagic || !r.Ok())
        return Fail(reason, "not a BMP file");
    // File size and reserved fields are passed over; the next read is at byte 10.
    r.Skip(8);
    const uint32_t dataOffset = r.U32();
    const uint32_t headerSize = r.U32();
    const int32_t width = r.I32();
    const int32_t height = r.I32();
    const uint16_t planes = r.U16();
    const uint16_t bits = r.U16();
    const uint32_t compression = r.U32();
    r.Skip(12);
    const uint32_t colours = r.U32();
    if (!r.Ok() || headerSize < kInfoHeaderSize)
        return Fail(reason, "the BMP header is cut short");
    if (planes != 1 || compression != kNoCompression)
        return Fail(reason, "compressed or multi-plane BMP");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return Fail(reason, "unsupported BMP depth");
    // Widened to 64 bits first, since the lowest 32-bit height has no positive counterpart in 32
    // bits.
    const int64_t rows64 = height < 0 ? -static_cast<int64_t>(height) : height;
    if (width <= 0 || rows64 <= 0 || width > kLauncherMaxPictureSide ||
        rows64 > kLauncherMaxPictureSide)
        return Fail(reason, "BMP size out of range");
    const auto rows = static_cast<int32_t>(rows64);

    // Zeroed, so a pixel index past a short palette gives black.
    uint8_t palette[256][4] = {};
    if (bits <= 8) {
        // A count of 0 means the full palette of the depth, for example 16 entries at 4 bits. The
        // limit below keeps the reads inside the 256 entries.
        const uint32_t entries = colours == 0 ? (1u << bits) : colours;
        if (entries > (1u << bits))
            return Fail(reason, "BMP palette larger than its depth allows");
        ZByteReader p = r.Range(14 + headerSize, entries * 4);
        for (uint32_t i = 0; i < entries; ++i)
            p.Read(palette[i], 4);
        if (!p.Ok())
            return Fail(reason, "the BMP palette is cut short");
    }
    // Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, which makes 16
    // bytes.
    const size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    ZByteReader pixels = r.Range(dataOffset, stride * static_cast<size_t>(rows));
    if (!pixels.Ok())
        return Fail(reason, "the BMP pixels are cut short");

    out.width = width;
    out.height = rows;
    out.bytes.assign(static_cast<size_t>(width) * rows * 3, 0);
    for (int32_t y = 0; y < rows; ++y) {
        // Rows are stored bottom-up unless the height is negative.
        const int32_t target = height > 0 ? rows - 1 - y : y;
        const std::span<const uint8_t> row = pixels.Span(stride);
        uint8_t* dst = out.Row(target);
        for (int32_t x = 0; x < width; ++x, dst += 3) {
            if (bits <= 8) {
                const size_t bit = static_cast<size_t>(x) * bits;
                const uint8_t byte = row[bit / 8];
                // The leftmost pixel sits in the highest bits. At 4 bits, pixel 0 is shifted down
                // by 4 and pixel 1 by 0, both from byte 0.
                const uint8_t index =
                    static_cast<uint8_t>((byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1));
                // The fourth palette byte is not a colour and is left out.
                std::copy(palette[index], palette[index] + 3, dst);
            } else {
                // At 32 bits the step is 4 bytes but only blue, green and red are copied.
                std::copy_n(row.data() + static_cast<size_t>(x) * (bits / 8), 3, dst);
            }
        }
    }
    return true;
}

void LauncherAddPicture(LauncherImage& target, const LauncherImage& picture, int32_t x, int32_t y,
                        int32_t tenths) {
    for (int32_t row = 0; row < picture.height; ++row) {
        const int32_t ty = y + row;
        if (ty < 0 || ty >= target.height)
            continue;
        for (int32_t col = 0; col < picture.width; ++col) {
            const int32_t tx = x + col;
            if (tx < 0 || tx >= target.width)
                continue;
            uint8_t* dst = target.Row(ty) + static_cast<size_t>(tx) * 3;
            const uint8_t* src = picture.Row(row) + static_cast<size_t>(col) * 3;
            // A target byte of 180 and a picture byte of 200 at 5 tenths give 180 + 100 = 280,
            // stored as 255.
            for (int i = 0; i < 3; ++i)
                dst[i] = static_cast<uint8_t>(std::min(255, dst[i] + src[i] * tenths / 10));
        }
    }
}

void LauncherDrawButton(LauncherImage& window, const LauncherImage& lit,
                        const LauncherImage& normal, const LauncherRect& rect, int32_t level) {
    // The smallest of the three sizes bounds the drawing, so no row is read or written outside any
    // picture.
    const int32_t rows = std::min({window.height, lit.height, normal.height});
    const int64_t rowBytes =
        static_cast<int64_t>(std::min({window.width, lit.width, normal.width})) * 3;
    for (int32_t y = std::max(rect.y, 0); y <= rect.y + rect.height && y < rows; ++y) {
        const int64_t first = std::max<int64_t>(static_cast<int64_t>(rect.x) * 3, 0);
        const int64_t last =
            std::min<int64_t>(static_cast<int64_t>(rect.x + rect.width) * 3, rowBytes - 1);
        uint8_t* dst = window.Row(y);
        const uint8_t* a = lit.Row(y);
        const uint8_t* n = normal.Row(y);
        // The result comes from the two copies and never from the window's old bytes, so redrawing
        // does not build up. Level 16 with lit 200 and normal 100 gives (3200 + 1600) >> 5 = 150.
        for (int64_t i = first; i <= last; ++i)
            dst[i] = a[i] == n[i] ? n[i]
                                  : static_cast<uint8_t>((level * a[i] + (32 - level) * n[i]) >> 5);
    }
}
