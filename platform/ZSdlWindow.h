#pragma once

#include "platform/ZWindowHandle.h"

struct SDL_Window;

// The display system's window behind a handle, for the platform layer and the SDL devices of
// the plug-in. A handle is the window's own address, so the two convert without a table.
inline SDL_Window* ZSdlWindow(ZWindowHandle window) {
    return reinterpret_cast<SDL_Window*>(window);
}
inline ZWindowHandle ZWindowFromSdl(SDL_Window* window) {
    return reinterpret_cast<ZWindowHandle>(window);
}
