#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devices/ZVertex.h"
#include "devices/ZVideoDevice.h"

struct SDL_Window;

namespace dusk::test {

// A picture as red, green, blue bytes, top row first.
struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb;

    const uint8_t* At(int32_t x, int32_t y) const {
        return rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
    }
};

// Writes a picture as PNG, to look at.
bool SavePng(const std::string& path, const Picture& picture);
// Reads a 24-bit bottom-up BMP as written by the screenshot command; false when it is not one.
bool LoadBmp(const std::string& path, Picture& picture);
// Where pictures of a test run are kept for looking at (created on demand).
std::string PictureDir();

// True when every channel of the pixel is within tolerance of the colour.
bool Near(const uint8_t* pixel, int r, int g, int b, int tolerance);
// The largest channel difference between two pictures of the same size (256 when sizes differ).
int MaxDifference(const Picture& a, const Picture& b);

// Opens the video system and a 640 x 480 GL window; null when there is no display.
SDL_Window* OpenTestWindow(int width = 640, int height = 480);
void CloseTestWindow(SDL_Window* window);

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

} // namespace dusk::test
