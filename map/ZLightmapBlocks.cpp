/*
 * Hands out small light-map blocks on 24-bit bitmap pages, each page keeping a grid of used cells.
 * Allocate takes the first gap that fits, adding a page when there is none, and returns an index
 * into blocks; Free clears the cells and keeps the index for reuse. Upload sends the pages marked
 * as changed to their textures.
 */
#include "map/ZLightmapBlocks.h"

#include "render/ZBitmap.h"
#include "render/ZRenderer.h"

namespace {
constexpr uint32_t kPageFlags = 0xA0000000u;
}

ZLightmapBlocks::~ZLightmapBlocks() {
    for (PageData& p : pages) {
        if (renderer && p.handle)
            renderer->ReleaseTextureByHandle(p.handle);
        delete p.bitmap;
    }
}

bool ZLightmapBlocks::AddPage() {
    if (int32_t(pages.size()) >= MaxPages)
        return false;
    PageData page;
    page.bitmap = ZBitmap::Create(PageWidth, PageHeight, 24);
    if (!page.bitmap)
        return false;
    if (renderer)
        page.handle = renderer->CreateTextureFromBitmap(nullptr, page.bitmap, kPageFlags);
    pages.push_back(page);
    return true;
}

int32_t ZLightmapBlocks::Allocate(uint8_t sizeClass) {
    // Bit 0 widens the block and bit 1 heightens it: class 1 is 16 x 8, class 2 is 8 x 16.
    const int32_t w = (sizeClass & 1) ? 16 : 8;
    const int32_t h = (sizeClass & 2) ? 16 : 8;
    const int32_t cw = w / Cell, ch = h / Cell;
    // The loop ends by finding room or by AddPage failing, as it does at MaxPages.
    for (size_t p = 0;; ++p) {
        if (p == pages.size() && !AddPage())
            return -1;
        PageData& page = pages[p];
        for (int32_t cy = 0; cy + ch <= PageHeight / Cell; ++cy)
            for (int32_t cx = 0; cx + cw <= PageWidth / Cell; ++cx) {
                bool free = true;
                for (int32_t y = 0; y < ch && free; ++y)
                    for (int32_t x = 0; x < cw && free; ++x)
                        free = !page.cells[cy + y][cx + x];
                if (!free)
                    continue;
                for (int32_t y = 0; y < ch; ++y)
                    for (int32_t x = 0; x < cw; ++x)
                        page.cells[cy + y][cx + x] = 1;
                Block b{int32_t(p), cx * Cell, cy * Cell, w, h};
                // Freed indices are used again before the list grows; blocks never shrinks, so
                // indices still held stay valid.
                if (!freeBlocks.empty()) {
                    int32_t id = freeBlocks.back();
                    freeBlocks.pop_back();
                    blocks[size_t(id)] = b;
                    return id;
                }
                blocks.push_back(b);
                return int32_t(blocks.size()) - 1;
            }
    }
}

void ZLightmapBlocks::Free(int32_t block) {
    if (block < 0 || size_t(block) >= blocks.size())
        return;
    Block& b = blocks[size_t(block)];
    // A page of -1 marks a freed block. Freeing it twice would queue its index twice and give two
    // owners the same block.
    if (b.page < 0)
        return;
    PageData& page = pages[size_t(b.page)];
    for (int32_t y = 0; y < b.h / Cell; ++y)
        for (int32_t x = 0; x < b.w / Cell; ++x)
            page.cells[b.y / Cell + y][b.x / Cell + x] = 0;
    b.page = -1;
    freeBlocks.push_back(block);
}

void ZLightmapBlocks::Upload() {
    for (PageData& p : pages)
        if (p.changed) {
            if (renderer && p.handle)
                renderer->ReloadTexture(p.handle, p.bitmap);
            p.changed = false;
        }
}
