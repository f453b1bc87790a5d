#pragma once

// The main window as passed between the application, the device manager and the devices of a
// plug-in. Both sides of the plug-in boundary share one SDL library, so the window object itself
// can cross it.
struct SDL_Window;
using ZWindowHandle = SDL_Window*;
