#include "plugin/software/ZSoftwareFullscreenDevice.h"

#include <SDL.h>

#include "platform/ZMessages.h"
#include "platform/ZSdlWindow.h"

ZSoftwareFullscreenDevice::ZSoftwareFullscreenDevice(ZWindowHandle handle, int w, int h)
    : ZSoftwareDevice(w, h), window(handle) {
    if (!window)
        return;
    windowId = SDL_GetWindowID(ZSdlWindow(window));
    SDL_DisplayMode mode{};
    mode.format = SDL_PIXELFORMAT_RGB555;
    mode.w = w;
    mode.h = h;
    // The display mode is set for the full-screen window only; the window keeps its own size
    // for when the device lets go of the screen.
    SDL_SetWindowDisplayMode(ZSdlWindow(window), &mode);
    fullscreen = SDL_SetWindowFullscreen(ZSdlWindow(window), SDL_WINDOW_FULLSCREEN) == 0;
    // A 16-bit display surface decides the channel layout; any other keeps 5-5-5.
    if (SDL_Surface* surface = SDL_GetWindowSurface(ZSdlWindow(window))) {
        const SDL_PixelFormat* f = surface->format;
        if (f && f->BytesPerPixel == 2) {
            ZPixelLayout layout(f->Rmask, f->Gmask, f->Bmask);
            if (layout.Valid())
                SetLayout(layout);
        }
    }
}

ZSoftwareFullscreenDevice::~ZSoftwareFullscreenDevice() {
    // The application destroys its window before its devices; a window that is gone has given
    // the screen back already, and must not be touched.
    if (window && fullscreen && windowId && SDL_GetWindowFromID(windowId) == ZSdlWindow(window))
        SDL_SetWindowFullscreen(ZSdlWindow(window), 0);
}

void ZSoftwareFullscreenDevice::EndFrame() {
    presenter.Present(window, Pixels(), BufferWidth(), BufferHeight(), Layout());
}

int32_t ZSoftwareFullscreenDevice::OnMessage(uint32_t message, uint32_t wParam, int32_t lParam) {
    return (message == ZMsg::Size || message == ZMsg::ActivateApp) ? 1 : 0;
}
