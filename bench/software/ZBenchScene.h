#pragma once

// A deterministic test scene for comparing video devices: textured, light-mapped quads of mixed
// sizes, angles and depths that together cover a screen a chosen number of times, plus the
// texture and light-map images to upload. Needs nothing but the device contract's records.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "devices/ZBitmapHeader.h"
#include "devices/ZVertex.h"

namespace zbench {

// Small fixed generator, so every device and every run sees the same scene.
class Random {
  public:
    explicit Random(uint32_t seed) : state(seed ? seed : 1) {}
    uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // Uniform in [low, high).
    float Range(float low, float high) {
        return low + (high - low) * static_cast<float>(Next() >> 8) / 16777216.0f;
    }

  private:
    uint32_t state;
};

// A 24-bit image as the texture cache hands it to a device: header, then top-down rows padded
// to 4 bytes.
struct Image {
    ZBitmapInfoHeader header;
    std::vector<uint8_t> pixels;

    Image(int width, int height) {
        header.width = width;
        header.height = height;
        header.bitCount = 24;
        pixels.assign(static_cast<size_t>(Stride()) * height, 0);
    }
    int Stride() const { return (header.width * 3 + 3) & ~3; }
    void Set(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        uint8_t* p = pixels.data() + static_cast<size_t>(y) * Stride() + x * 3;
        p[0] = b;
        p[1] = g;
        p[2] = r;
    }
};

// A 128 x 128 brick-like texture tinted by its index.
inline Image MakeTexture(int index) {
    Image image(128, 128);
    const uint8_t tint[3] = {static_cast<uint8_t>(120 + 17 * index % 120),
                             static_cast<uint8_t>(90 + 29 * index % 140),
                             static_cast<uint8_t>(60 + 41 * index % 160)};
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            const bool mortar = (y % 32) < 3 || ((x + ((y / 32) & 1) * 32) % 64) < 3;
            const int grain = ((x * 7 + y * 13) ^ (x * y)) & 31;
            uint8_t* p = image.pixels.data() + static_cast<size_t>(y) * image.Stride() + x * 3;
            for (int c = 0; c < 3; ++c) {
                int v = mortar ? 200 : tint[c] - 16 + grain;
                p[2 - c] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
            }
        }
    }
    return image;
}

// A 16 x 16 light map: a soft spot placed by its index.
inline Image MakeLightMap(int index) {
    Image image(16, 16);
    const float cx = static_cast<float>((index * 5) % 16),
                cy = static_cast<float>((index * 11) % 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
            int v = static_cast<int>(255.0f - d * 14.0f);
            v = v < 60 ? 60 : v;
            image.Set(x, y, static_cast<uint8_t>(v), static_cast<uint8_t>(v),
                      static_cast<uint8_t>(v * 7 / 8));
        }
    }
    return image;
}

// The scene: quads of 4 vertices each; lists holds, per quad, 4 vertex pointers and a null.
struct Scene {
    std::vector<ZVertex> vertices;
    std::vector<ZVertex*> lists;
    std::vector<int> texture;  // per quad, index into the scene's textures
    std::vector<int> lightMap; // per quad, index into the scene's light maps
    int textures = 0;
    int lightMaps = 0;
    double coveredPixels = 0; // sum of the quads' areas

    int Count() const { return static_cast<int>(texture.size()); }
    ZVertex** Polygon(int i) { return lists.data() + static_cast<size_t>(i) * 5; }
};

// polygons quads inside a width x height screen whose areas add up to overdraw times the
// screen, at random angles and depths, with textures repeating about every 64 pixels and one
// light map stretched over each quad.
inline Scene MakeScene(int width, int height, int polygons, double overdraw, int textures = 16,
                       int lightMaps = 16, uint32_t seed = 12345) {
    Scene scene;
    scene.textures = textures;
    scene.lightMaps = lightMaps;
    scene.vertices.resize(static_cast<size_t>(polygons) * 4);
    scene.lists.resize(static_cast<size_t>(polygons) * 5);
    Random random(seed);
    const double meanArea = overdraw * width * height / polygons;
    for (int i = 0; i < polygons; ++i) {
        // Sides between half and one and a half of the mean, their squares averaging to it.
        const float scale = random.Range(0.5f, 1.5f);
        const float side = static_cast<float>(std::sqrt(meanArea / 1.0833) * scale);
        const float angle = random.Range(0.0f, 6.2831853f);
        const float radius = side * 0.70710678f;
        const float cx = random.Range(radius, width - 1 - radius);
        const float cy = random.Range(radius, height - 1 - radius);
        const float z = random.Range(0.05f, 0.95f);
        const float u0 = random.Range(0.0f, 1.0f), v0 = random.Range(0.0f, 1.0f);
        const float repeat = side / 64.0f;
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; ++k) {
            const float a = angle + 1.5707963f * k;
            ZVertex& p = scene.vertices[static_cast<size_t>(i) * 4 + k];
            std::memset(&p, 0, sizeof p);
            p.sx = cx + radius * std::cos(a);
            p.sy = cy + radius * std::sin(a);
            p.sz = z;
            p.rhw = 1.0f / (1.0f + z * 100.0f);
            p.colour = 0xFFFFFFFF;
            p.u = u0 + corners[k][0] * repeat;
            p.v = v0 + corners[k][1] * repeat;
            p.lu = corners[k][0] * 0.9f + 0.05f;
            p.lv = corners[k][1] * 0.9f + 0.05f;
            scene.lists[static_cast<size_t>(i) * 5 + k] = &p;
        }
        scene.lists[static_cast<size_t>(i) * 5 + 4] = nullptr;
        scene.texture.push_back(static_cast<int>(random.Next() % textures));
        scene.lightMap.push_back(static_cast<int>(random.Next() % lightMaps));
        scene.coveredPixels += static_cast<double>(side) * side;
    }
    return scene;
}

} // namespace zbench
