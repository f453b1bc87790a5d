/*
 * Copies the current contents of an X11 window into a row-major vector, one masked 24-bit value
 * per pixel. Each check that fails returns the vector empty with width and height still 0, so the
 * size is set only once an image is in hand.
 */
#include "tests/software/SoftwareReadBack.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace softtest {

std::vector<uint32_t> ReadWindow(SDL_Window* window, int& width, int& height) {
    std::vector<uint32_t> out;
    width = height = 0;
    SDL_SysWMinfo info;
    // SDL reads this version to learn the struct's layout, so it must be filled in before the
    // query.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return out;
    Display* display = info.info.x11.display;
    // Waits until the server has handled the requests already sent on this connection, so that
    // earlier drawing is in the image.
    XSync(display, False);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, info.info.x11.window, &attributes))
        return out;
    XImage* image = XGetImage(display, info.info.x11.window, 0, 0, attributes.width,
                              attributes.height, AllPlanes, ZPixmap);
    if (!image)
        return out;
    width = attributes.width;
    height = attributes.height;
    out.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out[static_cast<size_t>(y) * width + x] =
                static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
    XDestroyImage(image);
    return out;
}

} // namespace softtest
