#pragma once

#include <cstdint>

#include "ui/ZImage.h"

// The console's ASCII font: an image holding a 128 x 128 grid of 8 x 16 cells, 16 columns and 8
// rows for the codes 0-127.
class ZConsoleFont : public ZImage {
  public:
    static constexpr int32_t MaxCharacters = 1024;
    static constexpr int32_t CellWidth = 8, CellHeight = 16;
    static constexpr int32_t Columns = 16;
    static constexpr float GridSide = 128.0f;

    explicit ZConsoleFont(ZRenderer* scene) : ZImage(scene) {}

    // Draws up to 1024 characters from (x, y) (text positions); bytes of 128 or more draw
    // nothing. Returns the advance in pixels.
    float DrawAscii(ZView* view, float x, float y, const char* text, uint32_t drawFlags,
                    uint32_t colour) const;
};
