#include "plugin/software/ZSoftwarePresenter.h"

#include <SDL.h>
#include <algorithm>
#include <cstring>

#include "platform/ZSdlWindow.h"

bool ZSoftwarePresenter::Present(ZWindowHandle window, const uint16_t* pixels, int width,
                                 int height, const ZPixelLayout& layout) {
    if (!window)
        return false;
    SDL_Surface* surface = SDL_GetWindowSurface(ZSdlWindow(window));
    if (!surface || !surface->format)
        return false;
    const int w = std::min(width, surface->w);
    const int h = std::min(height, surface->h);
    if (w <= 0 || h <= 0 || !pixels)
        return true;

    const SDL_PixelFormat* format = surface->format;
    const int bytes = format->BytesPerPixel;
    const bool same16 = bytes == 2 && format->Rmask == layout.Mask(ZPixelLayout::Red) &&
                        format->Gmask == layout.Mask(ZPixelLayout::Green) &&
                        format->Bmask == layout.Mask(ZPixelLayout::Blue);
    if (!same16 && (table.empty() || tableFormat != format->format || !(tableLayout == layout))) {
        table.resize(65536);
        for (uint32_t p = 0; p < 65536; ++p)
            table[p] = SDL_MapRGB(format, static_cast<Uint8>(layout.Wide(p, ZPixelLayout::Red)),
                                  static_cast<Uint8>(layout.Wide(p, ZPixelLayout::Green)),
                                  static_cast<Uint8>(layout.Wide(p, ZPixelLayout::Blue)));
        tableFormat = format->format;
        tableLayout = layout;
    }

    // A new surface starts with undefined pixels; like the window's black background, what
    // lies outside the picture is black.
    if (surface != lastSurface || surface->pixels != lastPixels || surface->w != lastWidth ||
        surface->h != lastHeight) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(format, 0, 0, 0));
        lastSurface = surface;
        lastPixels = surface->pixels;
        lastWidth = surface->w;
        lastHeight = surface->h;
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return false;
    for (int y = 0; y < h; ++y) {
        const uint16_t* src = pixels + static_cast<size_t>(y) * width;
        auto* dst =
            static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch;
        if (same16) {
            std::memcpy(dst, src, static_cast<size_t>(w) * 2);
        } else if (bytes == 4) {
            auto* out = reinterpret_cast<uint32_t*>(dst);
            for (int x = 0; x < w; ++x)
                out[x] = table[src[x]];
        } else if (bytes == 2) {
            auto* out = reinterpret_cast<uint16_t*>(dst);
            for (int x = 0; x < w; ++x)
                out[x] = static_cast<uint16_t>(table[src[x]]);
        } else if (bytes == 3) {
            for (int x = 0; x < w; ++x) {
                const uint32_t v = table[src[x]];
                std::memcpy(dst + x * 3, &v, 3); // little-endian machine
            }
        }
    }
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    // The whole surface is shown, not only the picture's rectangle: after a change of size the
    // texture-backed window surfaces lose partial updates. The rest of the surface is never
    // written, so the window looks the same either way.
    return SDL_UpdateWindowSurface(ZSdlWindow(window)) == 0;
}
