#include "plugin/software/ZSoftwareWindowDevice.h"

#include <SDL.h>

#include "platform/ZMessages.h"
#include "platform/ZSdlWindow.h"

void ZSoftwareWindowDevice::ClientSize(ZWindowHandle window, int& width, int& height) {
    width = height = 0;
    // The same measure the application's size messages carry.
    if (window)
        SDL_GetWindowSize(ZSdlWindow(window), &width, &height);
}

ZSoftwareWindowDevice::ZSoftwareWindowDevice(ZWindowHandle handle)
    : ZSoftwareDevice(0, 0), window(handle) {
    // The window surface is then plain memory shown by the window system, not a texture of a
    // GL context made behind the presenter (which would load the whole GL driver).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    int w = 0, h = 0;
    ClientSize(window, w, h);
    MakeBuffers(w / 2, h / 2);
}

void ZSoftwareWindowDevice::EndFrame() {
    presenter.Present(window, Pixels(), BufferWidth(), BufferHeight(), Layout());
}

int32_t ZSoftwareWindowDevice::OnMessage(uint32_t message, uint32_t wParam, int32_t lParam) {
    if (message == ZMsg::Size) {
        if (wParam != ZMsg::SizeMinimized)
            MakeBuffers(ZMsg::LowWord(lParam) / 2, ZMsg::HighWord(lParam) / 2);
        return 1;
    }
    return message == ZMsg::ActivateApp ? 1 : 0;
}
