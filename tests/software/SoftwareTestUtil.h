#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>
#include <zlib.h>

#include "devices/ZBitmapHeader.h"
#include "devices/ZVertex.h"
#include <gtest/gtest.h>

#include "plugin/software/ZPixelLayout.h"

namespace softtest {

// Every picture of the software rasteriser must come out the same whatever number of threads
// draws it: the tests run with one thread, two, and one per processor (at least three).
class ThreadsTest : public testing::TestWithParam<int> {};

inline auto ThreadCounts() {
    return testing::Values(1, 2,
                           std::max(3, static_cast<int>(std::thread::hardware_concurrency())));
}

inline std::string ThreadName(const testing::TestParamInfo<int>& info) {
    return std::to_string(info.param) + "threads";
}

inline ZVertex Vertex(float x, float y, float z = 0.5f, uint32_t colour = 0xFFFFFFFF, float u = 0,
                      float v = 0, float lu = 0, float lv = 0) {
    ZVertex p{};
    p.sx = x;
    p.sy = y;
    p.sz = z;
    p.rhw = 1.0f;
    p.colour = colour;
    p.u = u;
    p.v = v;
    p.lu = lu;
    p.lv = lv;
    return p;
}

// A polygon as the views hand it over: pointers to its vertices, then a null pointer.
class Polygon {
  public:
    Polygon(std::initializer_list<ZVertex> list) : points(list) {
        for (ZVertex& p : points)
            pointers.push_back(&p);
        pointers.push_back(nullptr);
    }
    ZVertex** List() { return pointers.data(); }
    int32_t Count() const { return static_cast<int32_t>(points.size()); }
    std::vector<ZVertex>& Points() { return points; }

  private:
    std::vector<ZVertex> points;
    std::vector<ZVertex*> pointers;
};

// A picture as text, one line per row: '#' for every pixel not 0, '.' for 0.
inline std::string Coverage(const uint16_t* pixels, int width, int height) {
    std::string out;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            out += pixels[y * width + x] ? '#' : '.';
        out += '\n';
    }
    return out;
}

inline std::string Lines(std::initializer_list<const char*> rows) {
    std::string out;
    for (const char* row : rows) {
        out += row;
        out += '\n';
    }
    return out;
}

// An image as the texture cache hands it to the devices: header, then the palette for 8 bits;
// pixel rows top row first, padded to 4 bytes. The pixel block is exactly stride x height, so
// any read past its rows is caught by the address checker.
struct Image {
    std::vector<uint8_t> header; // header and palette
    std::vector<uint8_t> pixels;
    int stride = 0;

    Image(int width, int height, int bits) {
        header.resize(sizeof(ZBitmapInfoHeader) + (bits == 8 ? 256 * sizeof(ZRgbQuad) : 0));
        ZBitmapInfoHeader h;
        h.width = width;
        h.height = height;
        h.bitCount = static_cast<uint16_t>(bits);
        std::memcpy(header.data(), &h, sizeof h);
        stride = (width * bits / 8 + 3) & ~3;
        pixels.assign(static_cast<size_t>(stride) * height, 0xEE);
    }
    const ZBitmapInfoHeader* Header() const {
        return reinterpret_cast<const ZBitmapInfoHeader*>(header.data());
    }
    ZRgbQuad* Palette() { return reinterpret_cast<ZRgbQuad*>(header.data() + 40); }
    uint8_t* Row(int y) { return pixels.data() + static_cast<size_t>(y) * stride; }
    void SetRgb(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        uint8_t* p = Row(y) + x * 3;
        p[0] = b;
        p[1] = g;
        p[2] = r;
    }
};

// Writes a 16-bit picture as an 8-bit RGB PNG, for looking at.
inline bool SavePng(const std::string& path, const uint16_t* pixels, int width, int height,
                    const ZPixelLayout& layout = ZPixelLayout()) {
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(height) * (width * 3 + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            uint16_t p = pixels[y * width + x];
            raw.push_back(static_cast<uint8_t>(layout.Wide(p, ZPixelLayout::Red)));
            raw.push_back(static_cast<uint8_t>(layout.Wide(p, ZPixelLayout::Green)));
            raw.push_back(static_cast<uint8_t>(layout.Wide(p, ZPixelLayout::Blue)));
        }
    }
    uLongf packedSize = compressBound(raw.size());
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), raw.size(), 6) != Z_OK)
        return false;
    packed.resize(packedSize);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    auto be32 = [](std::vector<uint8_t>& out, uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            out.push_back(static_cast<uint8_t>(v >> s));
    };
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        std::vector<uint8_t> out;
        be32(out, static_cast<uint32_t>(data.size()));
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), data.begin(), data.end());
        uint32_t crc = crc32(0, out.data() + 4, static_cast<uInt>(out.size() - 4));
        be32(out, crc);
        std::fwrite(out.data(), 1, out.size(), f);
    };
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::fwrite(signature, 1, 8, f);
    std::vector<uint8_t> ihdr;
    be32(ihdr, static_cast<uint32_t>(width));
    be32(ihdr, static_cast<uint32_t>(height));
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    chunk("IHDR", ihdr);
    chunk("IDAT", packed);
    chunk("IEND", {});
    return std::fclose(f) == 0;
}

} // namespace softtest
