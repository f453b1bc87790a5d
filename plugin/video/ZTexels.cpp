/*
 * Carries image pixels from a bitmap to the packed texel layouts and back to 32-bit words.
 * ZDecodeImage yields RGBA bytes, ZBoxFilter resizes them, ZPackTexels reduces them to a slot's
 * precision and applies the colour key, and ZExpandTexels widens the result. One format table
 * drives both packing and widening, so its masks, positions and shifts must agree with each other.
 * The functions keep no state between calls.
 */
#include "plugin/video/ZTexels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "devices/ZVideoDevice.h"

namespace {

// The alpha shift of 8 belongs to the slots without alpha, whose alpha mask is 0.
constexpr ZTexelFormat kFormats[kTexelSlots] = {
    {2, {0xF800, 0x07E0, 0x001F, 0}, {11, 5, 0, 0}, {3, 2, 3, 8}},
    {4, {0xFF0000, 0xFF00, 0xFF, 0}, {16, 8, 0, 0}, {0, 0, 0, 8}},
    {2, {0x7C00, 0x03E0, 0x001F, 0x8000}, {10, 5, 0, 15}, {3, 3, 3, 7}},
    {2, {0x0F00, 0x00F0, 0x000F, 0xF000}, {8, 4, 0, 12}, {4, 4, 4, 4}},
};

// Channels must be 0 to 255, since nothing is masked and a larger value would spill into its
// neighbour. In slot 0, red 255, green 128 and blue 0 give 31 << 11 | 32 << 5, that is 0xFC00. Low
// bits are cut off, not rounded.
uint32_t Pack(const ZTexelFormat& f, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    uint32_t t = ((r >> f.right[0]) << f.position[0]) | ((g >> f.right[1]) << f.position[1]) |
                 ((b >> f.right[2]) << f.position[2]);
    if (f.mask[3])
        t |= (a >> f.right[3]) << f.position[3];
    return t;
}

// Source spans of one output coordinate: which source pixels it covers and by how much.
struct Span {
    int32_t first;
    int32_t count;
    // An index rather than a pointer, because the table still grows while spans are built.
    int32_t weightStart; // index into the weight table
};

// Splits the source length into equal cells, one per output coordinate, and weighs each pixel by
// the share of the cell it fills. From 3 pixels to 2, a cell is 1.5 wide: the first takes pixels 0
// and 1 with weights 2/3 and 1/3, the second takes pixels 1 and 2 with 1/3 and 2/3. When
// enlarging, a cell can lie inside one pixel, which then has weight 1.
void BuildSpans(int32_t source, int32_t target, std::vector<Span>& spans,
                std::vector<double>& weights) {
    spans.resize(static_cast<size_t>(target));
    weights.clear();
    const double cell = static_cast<double>(source) / target;
    for (int32_t i = 0; i < target; ++i) {
        double lo = i * cell;
        double hi = lo + cell;
        int32_t first = static_cast<int32_t>(std::floor(lo));
        // hi is exclusive: a cell that ends exactly at 3.0 has pixel 2 as its last.
        int32_t last = static_cast<int32_t>(std::ceil(hi)) - 1;
        // Rounding can carry hi slightly past the end of the source. Both limits keep the span
        // inside the image and at least one pixel long.
        if (last >= source)
            last = source - 1;
        if (first > last)
            first = last;
        Span s{first, last - first + 1, static_cast<int32_t>(weights.size())};
        for (int32_t p = first; p <= last; ++p) {
            double a = std::max(lo, static_cast<double>(p));
            double b = std::min(hi, static_cast<double>(p + 1));
            weights.push_back(b > a ? (b - a) / cell : 0.0);
        }
        spans[static_cast<size_t>(i)] = s;
    }
}

} // namespace

const ZTexelFormat& ZTexelFormatOf(int slot) {
    if (slot < 0 || slot >= kTexelSlots)
        slot = 0;
    return kFormats[slot];
}

int ZTexelSlotFor(uint16_t bitCount, uint32_t textureFlags) {
    // c is the kind of alpha needed: 0 none, 1 a single bit for the colour key, 2 a full channel.
    // A 32-bit image gets 2 even when it is keyed. DeepRgb helps only images without alpha, which
    // move from slot 0 to slot 1; a keyed 24-bit image goes from slot 2 to slot 3 with that flag.
    int c = bitCount == 32 ? 2 : (textureFlags & ZTex::ColourKey) ? 1 : 0;
    if (textureFlags & ZTex::DeepRgb)
        return c == 0 ? 1 : 3;
    return c == 0 ? 0 : c == 1 ? 2 : 3;
}

bool ZDecodeImage(const ZBitmapInfoHeader* header, const void* pixels, ZRgbaImage& image) {
    // Cleared first, so a refused image leaves no pixels of an earlier one behind.
    image = ZRgbaImage{};
    if (!header || !pixels)
        return false;
    int32_t width = header->width;
    // The sign is dropped without turning the picture over: rows are read in stored order either
    // way.
    int32_t height = header->height < 0 ? -header->height : header->height;
    uint16_t bits = header->bitCount;
    if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide)
        return false;
    if (bits != 8 && bits != 24 && bits != 32)
        return false;
    // Used for 8-bit images alone. It must have an entry for each index that occurs in the pixels.
    const ZRgbQuad* palette = reinterpret_cast<const ZRgbQuad*>(header + 1);
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 15 bytes and take 16.
    const size_t stride = (static_cast<size_t>(width) * bits / 8 + 3) & ~static_cast<size_t>(3);
    image.width = width;
    image.height = height;
    image.hasAlpha = bits == 32;
    image.rgba.resize(static_cast<size_t>(width) * height * 4);
    const uint8_t* base = static_cast<const uint8_t*>(pixels);
    uint8_t* out = image.rgba.data();
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = base + stride * static_cast<size_t>(y);
        for (int32_t x = 0; x < width; ++x, out += 4) {
            if (bits == 8) {
                const ZRgbQuad& q = palette[row[x]];
                out[0] = q.red;
                out[1] = q.green;
                out[2] = q.blue;
                out[3] = 255;
            } else if (bits == 24) {
                const uint8_t* p = row + x * 3;
                // Bitmaps store blue first, so the outer two channels are swapped on the way to
                // RGBA.
                out[0] = p[2];
                out[1] = p[1];
                out[2] = p[0];
                out[3] = 255;
            } else {
                const uint8_t* p = row + x * 4;
                out[0] = p[2];
                out[1] = p[1];
                out[2] = p[0];
                out[3] = p[3];
            }
        }
    }
    return true;
}

void ZBoxFilter(const ZRgbaImage& image, int32_t width, int32_t height, std::vector<uint8_t>& out) {
    out.resize(static_cast<size_t>(width) * height * 4);
    if (width == image.width && height == image.height) {
        std::memcpy(out.data(), image.rgba.data(), out.size());
        return;
    }
    std::vector<Span> xs, ys;
    std::vector<double> xw, yw;
    // The area a texel covers is a rectangle, so its weights are the products of a column and a
    // row weight, and one table per axis is enough.
    BuildSpans(image.width, width, xs, xw);
    BuildSpans(image.height, height, ys, yw);
    // One output row at a time: each source row it covers is filtered across and added with its
    // weight, so only two rows of sums are held whatever the image size.
    std::vector<double> across(static_cast<size_t>(width) * 4);
    std::vector<double> sum(static_cast<size_t>(width) * 4);
    for (int32_t y = 0; y < height; ++y) {
        const Span& s = ys[static_cast<size_t>(y)];
        std::fill(sum.begin(), sum.end(), 0.0);
        for (int32_t k = 0; k < s.count; ++k) {
            const double rowWeight = yw[static_cast<size_t>(s.weightStart + k)];
            const uint8_t* src =
                image.rgba.data() + static_cast<size_t>(s.first + k) * image.width * 4;
            for (int32_t x = 0; x < width; ++x) {
                const Span& t = xs[static_cast<size_t>(x)];
                // All four channels are averaged alike; colours are not weighted by their alpha,
                // so transparent pixels tint their neighbours too.
                double acc[4] = {0, 0, 0, 0};
                for (int32_t j = 0; j < t.count; ++j) {
                    const double w = xw[static_cast<size_t>(t.weightStart + j)];
                    const uint8_t* p = src + static_cast<size_t>(t.first + j) * 4;
                    for (int c = 0; c < 4; ++c)
                        acc[c] += w * p[c];
                }
                for (int c = 0; c < 4; ++c)
                    across[static_cast<size_t>(x) * 4 + c] = acc[c];
            }
            for (size_t i = 0; i < sum.size(); ++i)
                sum[i] += rowWeight * across[i];
        }
        uint8_t* dst = out.data() + static_cast<size_t>(y) * width * 4;
        for (size_t i = 0; i < sum.size(); ++i) {
            // The weights add up to 1 only within floating-point error, so a white area may sum to
            // just under 255. Rounding to the nearest value keeps it white where truncation would
            // give 254.
            const long v = std::lround(sum[i]);
            dst[i] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    }
}

// The flags hold 5 bits per channel, which are moved to the top of 8 bits and packed like image
// colours so that both can be compared. In slot 3 just 4 bits survive, so key values 30 and 31
// (240 and 248) both become 15.
uint32_t ZKeyTexel(int slot, uint32_t textureFlags) {
    const ZTexelFormat& f = ZTexelFormatOf(slot);
    uint32_t blue = ((textureFlags >> ZTex::KeyBlueShift) & 31) << 3;
    uint32_t green = ((textureFlags >> ZTex::KeyGreenShift) & 31) << 3;
    uint32_t red = ((textureFlags >> ZTex::KeyRedShift) & 31) << 3;
    return Pack(f, red, green, blue, 0) & ~f.mask[3];
}

void ZPackTexels(const uint8_t* rgba, int32_t count, int slot, uint32_t textureFlags,
                 bool sourceAlpha, uint8_t* out) {
    const ZTexelFormat& f = ZTexelFormatOf(slot);
    // Without alpha bits a slot has no way to mark a texel transparent, so the key is ignored
    // there.
    const bool keyed = (textureFlags & ZTex::ColourKey) && f.mask[3];
    const uint32_t key = ZKeyTexel(slot, textureFlags);
    const bool alphaBit = f.mask[3] == 0x8000;
    for (int32_t i = 0; i < count; ++i, rgba += 4) {
        uint32_t t = Pack(f, rgba[0], rgba[1], rgba[2], sourceAlpha ? rgba[3] : 255);
        // In the one-bit slot each texel starts opaque whatever the source alpha says. This must
        // come before the key test, which clears the bit again.
        if (alphaBit)
            t |= 0x8000;
        // Compared after packing, so every colour that falls on the key at the slot's precision
        // matches, not just the exact one. Alpha is left out of the comparison, and a match
        // becomes transparent black.
        if (keyed && (t & ~f.mask[3]) == key)
            t = 0;
        if (f.bytes == 2) {
            uint16_t v = static_cast<uint16_t>(t);
            // memcpy puts no alignment demand on the output buffer.
            std::memcpy(out + i * 2, &v, 2);
        } else {
            std::memcpy(out + i * 4, &t, 4);
        }
    }
}

void ZExpandTexels(const uint8_t* packed, int32_t count, int slot, uint32_t* out) {
    const ZTexelFormat& f = ZTexelFormatOf(slot);
    for (int32_t i = 0; i < count; ++i) {
        uint32_t t = 0;
        if (f.bytes == 2) {
            uint16_t v = 0;
            std::memcpy(&v, packed + i * 2, 2);
            t = v;
        } else {
            std::memcpy(&t, packed + i * 4, 4);
        }
        // Alpha starts at 255 because the loop skips channels without a mask, which makes texels
        // of slots 0 and 1 opaque.
        uint32_t channel[4] = {0, 0, 0, 255};
        for (int c = 0; c < 4; ++c) {
            if (!f.mask[c])
                continue;
            const int width = 8 - f.right[c];
            uint32_t v = (t & f.mask[c]) >> f.position[c];
            // Moves the channel's bits to the top of the byte. Four bits 1010 become 10100000 and
            // then 10101010; a single alpha bit is doubled down step by step to 255.
            v <<= 8 - width;
            // Fill the low bits from the top ones: 5 bits 11111 become 8 bits 11111111.
            for (int filled = width; filled < 8; filled += width)
                v |= v >> width;
            channel[c] = v & 255;
        }
        // Slot 2's 0xFC00, opaque full red, comes out as 0xFFFF0000.
        out[i] = (channel[3] << 24) | (channel[0] << 16) | (channel[1] << 8) | channel[2];
    }
}
