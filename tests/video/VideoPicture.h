#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/video/VideoScene.h"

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

// True when every channel of the pixel is within tolerance of the colour.
bool Near(const uint8_t* pixel, int r, int g, int b, int tolerance);
// The largest channel difference between two pictures of the same size (256 when sizes differ).
int MaxDifference(const Picture& a, const Picture& b);

// Opens the video system for the rest of the run; false when there is no display.
bool OpenVideo();
// Opens the video system and a 640 x 480 GL window; null when there is no display.
SDL_Window* OpenTestWindow(int width = 640, int height = 480);
void CloseTestWindow(SDL_Window* window);

} // namespace dusk::test
