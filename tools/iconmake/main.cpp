// iconmake: paints the game's menu icon from the demo's own pictures: a texture of the demo
// map's archive, dimmed to night, with the flare bulb's light laid over it.
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZFile.h"
#include "platform/ZReplaceFile.h"
#include "render/ZBitmap.h"
#include "render/ZImageDecoders.h"
#include "render/ZWadArchive.h"
#include "tools/picture/ToolPng.h"

namespace {

// Keeps the RGBA buffer in main to 1024 x 1024 x 4 bytes, 4 MiB, at most.
constexpr int32_t kLargestIcon = 1024;

// Floats, so that Sample can add up many pixels and light can push a channel past 1; main cuts it
// back only when storing bytes.
struct Rgb {
    float r, g, b;
};

// One pixel of a decoded image (8-bit through its palette, 24 or 32 bits), in 0..1.
Rgb PixelOf(const ZBitmap& image, int32_t x, int32_t y) {
    const uint8_t* row = image.Row(y);
    if (image.BitCount() == 8) {
        const ZRgbQuad& q = image.Palette()[row[x]];
        return {q.red / 255.0f, q.green / 255.0f, q.blue / 255.0f};
    }
    // Pixels are stored blue, green, red, 3 or 4 bytes apart; a fourth byte is ignored.
    const uint8_t* p = row + x * (image.BitCount() / 8);
    return {p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f};
}

// The mean of the source pixels under one icon pixel.
Rgb Sample(const ZBitmap& image, int32_t x, int32_t y, int32_t size) {
    // Shrinking a 256-wide image to 64, x = 5 averages columns 20 to 23. Enlarging a 64-wide one
    // to 256, x = 5 gives 1 for both ends, and the max widens that to the single column 1. So the
    // box is never empty and n below is at least 1.
    const int32_t x0 = x * image.Width() / size,
                  x1 = std::max(x0 + 1, (x + 1) * image.Width() / size);
    const int32_t y0 = y * image.Height() / size,
                  y1 = std::max(y0 + 1, (y + 1) * image.Height() / size);
    Rgb sum{0, 0, 0};
    for (int32_t sy = y0; sy < y1; ++sy)
        for (int32_t sx = x0; sx < x1; ++sx) {
            const Rgb p = PixelOf(image, sx, sy);
            sum.r += p.r;
            sum.g += p.g;
            sum.b += p.b;
        }
    const float n = float((x1 - x0) * (y1 - y0));
    return {sum.r / n, sum.g / n, sum.b / n};
}

// Null when the file can't be opened, is read short or can't be decoded.
std::unique_ptr<ZBitmap> ReadBmp(const char* path) {
    std::unique_ptr<ZFile> file = ZOpenFile(path, -1);
    if (!file)
        return nullptr;
    file->Seek(0, 2);
    // The position at the end is the file's size; a negative one becomes an empty buffer.
    std::vector<uint8_t> bytes(size_t(std::max(file->Tell(), 0)));
    file->Seek(0, 0);
    if (file->Read(bytes.data(), int32_t(bytes.size())) != int32_t(bytes.size()))
        return nullptr;
    return std::unique_ptr<ZBitmap>(ZDecodeBmp(bytes.data(), bytes.size()));
}

int Usage() {
    std::fprintf(stderr, "usage: iconmake ARCHIVE.wad TEXTURE LIGHT.bmp SIZE OUT.png\n"
                         "Paints a SIZE x SIZE icon: TEXTURE of the archive at night, lit by the\n"
                         "picture LIGHT.bmp laid over its middle.\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
    if (argc != 6)
        return Usage();
    // Text that is no number gives 0, which the range check then refuses.
    const int32_t size = std::atoi(argv[4]);
    if (size < 16 || size > kLargestIcon) {
        std::fprintf(stderr, "iconmake: the size must be 16 to %d\n", kLargestIcon);
        return 2;
    }
    std::unique_ptr<ZWadArchive> archive = ZWadArchive::Load(argv[1]);
    // A missing archive, an unknown name and a texture that won't load all end as a null texture,
    // with one message for the three.
    const ZWadLump* lump = archive ? archive->FindLump(argv[2]) : nullptr;
    std::unique_ptr<ZBitmap> texture = lump ? archive->LoadTexture(*lump) : nullptr;
    if (!texture) {
        std::fprintf(stderr, "iconmake: %s: no texture \"%s\"\n", argv[1], argv[2]);
        return 1;
    }
    std::unique_ptr<ZBitmap> light = ReadBmp(argv[3]);
    if (!light) {
        std::fprintf(stderr, "iconmake: %s: not a picture\n", argv[3]);
        return 1;
    }
    // The light covers the middle half; the corners are rounded off to transparent.
    std::vector<uint8_t> rgba(size_t(size) * size * 4);
    // The middle lies between pixels when size is even: for 100 it is 49.5, with a corner radius
    // of 18.
    const float middle = (size - 1) / 2.0f, corner = size * 0.18f;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            Rgb c = Sample(*texture, x, y, size);
            const float dx = (x - middle) / size, dy = (y - middle) / size;
            // Night: dim, bluish, lighter towards the light.
            const float glow = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy) * 2.2f);
            // Brightness falls from nearly 0.8 at the middle to 0.25 where glow reaches 0, about
            // 0.45 of the icon's size away.
            const float dim = 0.25f + 0.55f * glow;
            c = {c.r * dim, c.g * dim, c.b * dim + 0.05f};
            // For size 64 the light covers columns and rows 16 to 47.
            const int32_t lx = x - size / 4, ly = y - size / 4;
            if (lx >= 0 && ly >= 0 && lx < size / 2 && ly < size / 2) {
                // Sampled as an icon of half the size, so the whole light picture is scaled into
                // the square.
                const Rgb l = Sample(*light, lx, ly, size / 2);
                // Added, not blended: black parts of the light leave the texture as it was.
                c = {c.r + l.r, c.g + l.g, c.b + l.b};
            }
            // How far the pixel lies beyond the centre of the nearest corner's circle, and 0 along
            // the straight middle part. With size 100, the pixel at column 0 halfway down has ex
            // 18 and ey 0, so alpha is 0.5; column 1 is already opaque. At the very corner the
            // distance is about 25.5 and alpha is 0.
            const float ex = std::max(0.0f, std::abs(x - middle) - (middle - corner));
            const float ey = std::max(0.0f, std::abs(y - middle) - (middle - corner));
            const float alpha =
                std::clamp(corner + 0.5f - std::sqrt(ex * ex + ey * ey), 0.0f, 1.0f);
            uint8_t* p = &rgba[(size_t(y) * size + x) * 4];
            // Adding 0.5 rounds to the nearest byte. The colours are not multiplied by alpha.
            p[0] = uint8_t(std::min(c.r, 1.0f) * 255.0f + 0.5f);
            p[1] = uint8_t(std::min(c.g, 1.0f) * 255.0f + 0.5f);
            p[2] = uint8_t(std::min(c.b, 1.0f) * 255.0f + 0.5f);
            p[3] = uint8_t(alpha * 255.0f + 0.5f);
        }
    const std::vector<uint8_t> png = toolpng::EncodePng(rgba, size, size, 4);
    std::string reason;
    // If packing fails, ZReplaceFile is not called and reason stays empty, which is how the
    // message below tells the two failures apart.
    if (png.empty() || !ZReplaceFile(argv[5], png.data(), png.size(), &reason)) {
        std::fprintf(stderr, "iconmake: %s\n",
                     reason.empty() ? "the picture could not be packed" : reason.c_str());
        return 1;
    }
    return 0;
}
