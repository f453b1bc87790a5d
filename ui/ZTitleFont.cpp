/*
 * Cuts a font out of images of equal cells and draws text with it. Setup loads each image, makes
 * its texture and measures how far the bright pixels of each cell reach; DrawText then finds a
 * character's position in the character string and uses that one index for its image, cell and
 * advance. Setup therefore has to run before DrawText, which otherwise draws nothing and returns
 * 0.
 */
#include "ui/ZTitleFont.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "devices/ZVideoDevice.h"
#include "render/ZBitmap.h"
#include "ui/ZImage.h"

namespace {

// A pixel's brightness: its palette colour for 8-bit images, its brightest channel otherwise.
int32_t Brightness(const ZBitmap& image, int32_t x, int32_t y) {
    const uint8_t* row = image.Row(y);
    if (image.BitCount() == 8) {
        const ZRgbQuad& q = image.Palette()[row[x]];
        return std::max({q.red, q.green, q.blue});
    }
    const uint8_t* p = row + x * (image.BitCount() / 8);
    return std::max({p[0], p[1], p[2]});
}

} // namespace

ZTitleFont::~ZTitleFont() {
    if (renderer)
        for (int32_t t : textures)
            if (t)
                renderer->ReleaseTextureByHandle(t);
}

bool ZTitleFont::Setup(const ZTitleFontSetup& record) {
    setup = record;
    advances.clear();
    textures.clear();
    if (record.cellWidth <= 0 || record.cellHeight <= 0 || record.imageWidth < record.cellWidth ||
        record.imageHeight < record.cellHeight)
        return false;
    // The size checks above make both counts at least 1. A 512 x 256 image with 64 x 64 cells
    // gives 8 cells per row and 32 per image.
    cellsPerRow = record.imageWidth / record.cellWidth;
    cellsPerImage = cellsPerRow * (record.imageHeight / record.cellHeight);
    totalCells = cellsPerImage * int32_t(record.images.size());
    advances.assign(size_t(totalCells), 0.0f);
    for (size_t i = 0; i < record.images.size(); ++i) {
        std::unique_ptr<ZBitmap> image(renderer ? renderer->LoadImage(record.images[i].c_str())
                                                : nullptr);
        // An image that fails to load still takes a place, with handle 0, so the cell numbers of
        // later images do not shift. Its advances stay 0 and Setup still succeeds.
        textures.push_back(image ? renderer->CreateTextureFromBitmap(
                                       record.images[i].c_str(), image.get(), record.textureFlags)
                                 : 0);
        if (!image)
            continue;
        // Cells are read row by row, left to right, while a whole cell fits the picture.
        const int32_t w = std::min(image->Width(), record.imageWidth);
        const int32_t h = std::min(image->Height(), record.imageHeight);
        for (int32_t cy = 0; (cy + 1) * record.cellHeight <= h; ++cy)
            for (int32_t cx = 0; cx < cellsPerRow && (cx + 1) * record.cellWidth <= w; ++cx) {
                // The advance is the column of the rightmost lit pixel, counted from the cell's
                // left edge; a cell without one gets 0.
                int32_t widest = 0;
                for (int32_t y = 0; y < record.cellHeight; ++y)
                    for (int32_t x = 0; x < record.cellWidth; ++x)
                        if (Brightness(*image, cx * record.cellWidth + x,
                                       cy * record.cellHeight + y) > LitLevel)
                            widest = std::max(widest, x);
                advances[size_t(i) * cellsPerImage + cy * cellsPerRow + cx] = float(widest);
            }
    }
    return true;
}

float ZTitleFont::DrawText(ZView* view, float x, float y, const char* text, uint32_t drawFlags,
                           uint32_t colour) const {
    if (!text || cellsPerImage <= 0)
        return 0.0f;
    const float cw = float(setup.cellWidth), ch = float(setup.cellHeight);
    const float iw = float(setup.imageWidth), ih = float(setup.imageHeight);
    float penX = x, last = 0.0f;
    for (const char* p = text; *p; ++p) {
        const char* found = *p ? std::strchr(setup.characters.c_str(), *p) : nullptr;
        const int32_t index = found ? int32_t(found - setup.characters.c_str()) : -1;
        if (index >= 0 && index < totalCells) {
            // With 32 cells per image, 8 to a row, index 37 is cell 5 of image 1: column 5, row 0.
            const int32_t image = index / cellsPerImage, cell = index % cellsPerImage;
            const int32_t texture = textures[size_t(image)];
            const ZRectF source{float(cell % cellsPerRow) * cw / iw,
                                float(cell / cellsPerRow) * ch / ih, cw / iw, ch / ih};
            ZScreenQuad quad;
            if (view && texture &&
                ZPlaceSprite(view, layout, source, ZRectF{penX, y, cw, ch}, 0.5f / iw, 0.5f / ih,
                             quad))
                quad.Draw(view, colour, drawFlags | (uint32_t(texture) & ZDraw::TextureMask));
            // The pen moves even when nothing was drawn, so a null view just measures the text. A
            // character that is neither in the font nor a space repeats the previous advance, or 0
            // at the start.
            last = advances[size_t(index)];
        } else if (*p == ' ') {
            last = cw / 2;
        }
        penX += last;
    }
    return penX - x;
}
