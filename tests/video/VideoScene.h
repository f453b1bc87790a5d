#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "devices/ZVertex.h"
#include "devices/ZVideoDevice.h"

// Screen-space drawing helpers shared by the video tests and the video benchmark; they depend on
// nothing but the device interface.
namespace dusk::test {

// Screen-space vertices and polygons for the tests.
ZVertex MakeVertex(float x, float y, float z, uint32_t colour, float u = 0, float v = 0,
                   float lu = 0, float lv = 0, float rhw = 1.0f);

// A quad from (x0, y0) to (x1, y1) with texture coordinates (u0, v0)-(u1, v1) on both sets.
struct Quad {
    ZVertex v[4];
    ZVertex* list[5];
    Quad(float x0, float y0, float x1, float y1, uint32_t colour, float u0 = 0, float v0 = 0,
         float u1 = 1, float v1 = 1, float z = 0.5f);
    Quad(const Quad&) = delete;
    Quad& operator=(const Quad&) = delete;
    void Draw(ZVideoDevice* device, uint32_t flags) { device->DrawPolygon(list, flags, 4); }
};

// A 24-bit image (blue, green, red rows padded to 4 bytes, top row first) filled by a function.
struct TestImage {
    ZBitmapInfoHeader header;
    std::vector<uint8_t> pixels;
    TestImage(int32_t width, int32_t height, uint16_t bits = 24);
    void Set(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
    void Fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
};

// Creates and uploads a texture; 0 on failure.
int32_t MakeTexture(ZVideoDevice* device, const TestImage& image, uint32_t flags);

// A world-like scene: three layers of textured, light-mapped quads covering the whole screen,
// drawn back to front so that every pixel is filled three times. Textures change every few
// quads and light maps every few more, as faces of a map come.
class TestScene {
  public:
    // Creates the scene's 8 textures and 4 light maps on the device, for a screen of that size.
    TestScene(ZVideoDevice* device, int32_t width, int32_t height);
    ~TestScene();
    TestScene(const TestScene&) = delete;
    TestScene& operator=(const TestScene&) = delete;

    // Draws every polygon (no frame begin or end).
    void Draw();
    int32_t PolygonCount() const { return static_cast<int32_t>(polygons.size()); }

  private:
    struct Polygon {
        ZVertex v[4];
        uint32_t flags;
    };
    ZVideoDevice* device;
    std::vector<int32_t> textures;
    std::vector<int32_t> lightMaps;
    std::vector<Polygon> polygons;
};

} // namespace dusk::test
