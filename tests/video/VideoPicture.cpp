/*
 * Writes pictures as PNG, reads BMP screenshots back into pictures, compares colours, and opens
 * the SDL windows that tests draw in. Both formats are handled as strings of bytes, with zlib
 * supplying the compression and checksums. Pictures hold unpadded rows, so loading drops the BMP
 * padding as well as reordering rows and channels. Opening a window starts the video system first
 * if needed.
 */
#include "tests/video/VideoPicture.h"

#include <SDL.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "tests/support/TestSupport.h"

namespace dusk::test {
namespace {

// Most significant byte first, as PNG wants: 640 is appended as 00 00 02 80.
void Put32(std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; --i)
        s += static_cast<char>((v >> (8 * i)) & 255);
}

void Chunk(std::string& png, const char* type, const std::string& data) {
    Put32(png, static_cast<uint32_t>(data.size()));
    // The checksum covers type and data but not the length, so these two are joined first.
    std::string body = std::string(type, 4) + data;
    png += body;
    Put32(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                           static_cast<uInt>(body.size()))));
}

// Least significant byte first, the reverse of Put32: 80 02 00 00 gives 640. The caller must
// ensure that at + 3 lies inside the string.
uint32_t Get32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(s[at + i]);
    return v;
}

} // namespace

bool SavePng(const std::string& path, const Picture& picture) {
    std::string raw;
    for (int32_t y = 0; y < picture.height; ++y) {
        // Each PNG scanline starts with a filter byte; zero means unfiltered.
        raw += '\0';
        raw.append(reinterpret_cast<const char*>(picture.At(0, y)),
                   static_cast<size_t>(picture.width) * 3);
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    if (compress(reinterpret_cast<Bytef*>(packed.data()), &size,
                 reinterpret_cast<const Bytef*>(raw.data()),
                 static_cast<uLong>(raw.size())) != Z_OK)
        return false;
    // compress has lowered size from the upper bound to the bytes written, so this cuts the unused
    // tail.
    packed.resize(size);
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    Put32(header, static_cast<uint32_t>(picture.width));
    Put32(header, static_cast<uint32_t>(picture.height));
    // The explicit length keeps the zero bytes, which would otherwise end the string.
    header += std::string("\x08\x02\x00\x00\x00", 5);
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", "");
    return WriteFile(path, png);
}

bool LoadBmp(const std::string& path, Picture& picture) {
    std::string file = ReadFile(path);
    // The 54 byte minimum also keeps the header reads below in bounds.
    if (file.size() < 54 || file[0] != 'B' || file[1] != 'M')
        return false;
    int32_t width = static_cast<int32_t>(Get32(file, 18));
    int32_t height = static_cast<int32_t>(Get32(file, 22));
    if (width < 1 || height < 1 || Get32(file, 10) != 54 || static_cast<uint8_t>(file[28]) != 24)
        return false;
    // Rows are padded to a multiple of four bytes: width 5 needs 15, rounded up to 16.
    size_t row = (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
    if (file.size() != 54 + row * height)
        return false;
    picture.width = width;
    picture.height = height;
    picture.rgb.assign(static_cast<size_t>(width) * height * 3, 0);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* src = reinterpret_cast<const uint8_t*>(file.data()) + 54 +
                             row * static_cast<size_t>(height - 1 - y);
        uint8_t* dst = picture.rgb.data() + static_cast<size_t>(y) * width * 3;
        for (int32_t x = 0; x < width; ++x) {
            // BMP stores blue first, so the outer channels swap.
            dst[x * 3 + 0] = src[x * 3 + 2];
            dst[x * 3 + 1] = src[x * 3 + 1];
            dst[x * 3 + 2] = src[x * 3 + 0];
        }
    }
    return true;
}

bool Near(const uint8_t* pixel, int r, int g, int b, int tolerance) {
    return std::abs(pixel[0] - r) <= tolerance && std::abs(pixel[1] - g) <= tolerance &&
           std::abs(pixel[2] - b) <= tolerance;
}

int MaxDifference(const Picture& a, const Picture& b) {
    // Two bytes differ by at most 255, so 256 exceeds any real difference.
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size())
        return 256;
    int worst = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i)
        worst = std::max(worst, std::abs(a.rgb[i] - b.rgb[i]));
    return worst;
}

bool OpenVideo() {
    // The test display has no GL hardware; say so rather than let the driver look for it.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    // The video system stays open for the whole run: closing it would unload the GL driver and
    // leave the leak checker with driver allocations it can no longer name.
    static const bool open = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    // The initialiser runs once, so a failed first attempt also answers later calls.
    return open;
}

SDL_Window* OpenTestWindow(int width, int height) {
    if (!OpenVideo())
        return nullptr;
    SDL_Window* window = SDL_CreateWindow("video test", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_OPENGL);
    return window;
}

void CloseTestWindow(SDL_Window* window) {
    if (!window)
        return;
    SDL_DestroyWindow(window);
}

} // namespace dusk::test
