#pragma once

#include <cstdint>
#include <vector>

struct SDL_Window;

namespace softtest {

// The window's pixels as the display server holds them, 0xRRGGBB per pixel, with its size;
// empty when the window is not on an X display.
std::vector<uint32_t> ReadWindow(SDL_Window* window, int& width, int& height);

} // namespace softtest
