#pragma once

// The main window as passed between the application, the device manager and the devices of a
// plug-in: an opaque handle of this layer's own. Only the platform layer and the plug-in's
// devices look through it at the display system's window (platform/ZSdlWindow.h); both sides
// of the plug-in boundary share one display library, so the window itself can cross it.
struct ZWindowObject;
using ZWindowHandle = ZWindowObject*;
