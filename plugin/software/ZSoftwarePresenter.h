#pragma once

#include <cstdint>
#include <vector>

#include "platform/ZWindowHandle.h"
#include "plugin/software/ZPixelLayout.h"

// Shows a 16-bit picture in a window: copied unscaled to the top-left corner of the window's
// surface, converted to the surface's format; the rest of the surface is left as it is.
class ZSoftwarePresenter {
  public:
    // False when the window has no surface to draw into.
    bool Present(ZWindowHandle window, const uint16_t* pixels, int width, int height,
                 const ZPixelLayout& layout);

  private:
    // Surface pixel for every 16-bit value, rebuilt when the surface format or layout changes.
    std::vector<uint32_t> table;
    uint32_t tableFormat = 0;
    ZPixelLayout tableLayout;
    // The surface last drawn into, to notice a new one.
    const void* lastSurface = nullptr;
    const void* lastPixels = nullptr;
    int lastWidth = 0;
    int lastHeight = 0;
};
