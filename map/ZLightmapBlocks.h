#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class ZBitmap;
class ZRenderer;

// Pages of 128 x 256 luxels for light maps made at run time (composed styles, dynamic light),
// handed out as blocks of 8 or 16 luxels in each direction. Occupancy is kept per 8 x 8 cell.
class ZLightmapBlocks {
  public:
    static constexpr int32_t MaxPages = 64;
    static constexpr int32_t PageWidth = 128;
    static constexpr int32_t PageHeight = 256;
    static constexpr int32_t Cell = 8;

    struct Block {
        int32_t page;
        int32_t x, y; // luxels
        int32_t w, h;
    };

    explicit ZLightmapBlocks(ZRenderer* renderer) : renderer(renderer) {}
    ~ZLightmapBlocks();
    ZLightmapBlocks(const ZLightmapBlocks&) = delete;
    ZLightmapBlocks& operator=(const ZLightmapBlocks&) = delete;

    // A block for a size class ((height > 7) x 2 + (width > 7)); -1 when every page is full.
    int32_t Allocate(uint8_t sizeClass);
    void Free(int32_t block);
    const Block& Get(int32_t block) const { return blocks[static_cast<size_t>(block)]; }
    ZBitmap* Page(int32_t page) { return pages[static_cast<size_t>(page)].bitmap; }
    int32_t Handle(int32_t page) const { return pages[static_cast<size_t>(page)].handle; }
    void MarkChanged(int32_t page) { pages[static_cast<size_t>(page)].changed = true; }
    // Sends every changed page to its texture.
    void Upload();
    int32_t PageCount() const { return static_cast<int32_t>(pages.size()); }

  private:
    struct PageData {
        ZBitmap* bitmap = nullptr;
        int32_t handle = 0;
        bool changed = false;
        uint8_t cells[PageHeight / Cell][PageWidth / Cell] = {};
    };
    bool AddPage();

    ZRenderer* renderer;
    std::vector<PageData> pages;
    std::vector<Block> blocks;
    std::vector<int32_t> freeBlocks;
};
