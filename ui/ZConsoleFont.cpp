/*
 * Draws console text as one textured quad per byte, finding each cell from the code's column and
 * row in the font grid.
 */
#include "ui/ZConsoleFont.h"

#include "devices/ZVideoDevice.h"
#include "ui/ZLayout.h"

float ZConsoleFont::DrawAscii(ZView* view, float x, float y, const char* text, uint32_t drawFlags,
                              uint32_t colour) const {
    if (!text)
        return 0.0f;
    const ZScreenSize size = ZScreenSize::Of(view);
    const float startX = ZTextX(layout, x, size.width), penY = ZTextY(layout, y, size.height);
    float penX = startX;
    const uint32_t flags = drawFlags | (uint32_t(texture) & ZDraw::TextureMask);
    for (int32_t i = 0; text[i] && i < MaxCharacters; ++i, penX += CellWidth) {
        const auto c = static_cast<uint8_t>(text[i]);
        // Skipping still runs the loop's advance, so such a byte leaves a blank cell and a missing
        // view only measures.
        if (c >= 128 || !view)
            continue;
        // Code 65 is column 1, row 4: u0 is 8/128 and v0 is 64/128, each plus half a texel.
        const float u0 = float((c % Columns) * CellWidth) / GridSide + halfTexelU;
        const float v0 = float((c / Columns) * CellHeight) / GridSide + halfTexelV;
        ZScreenQuad::Upright(penX, penY, CellWidth, CellHeight, u0, v0, u0 + CellWidth / GridSide,
                             v0 + CellHeight / GridSide)
            .Draw(view, colour, flags);
    }
    return penX - startX;
}
