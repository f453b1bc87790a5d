#pragma once

#include <cstdint>
#include <vector>

// Places light-map blocks on 128 x 256 pages: the smallest free rectangle that fits takes each
// block, the rest of it splits off along its longer side. When the current page has no room a
// new page is started; earlier pages are not revisited.
class ZLightmapAllocator {
  public:
    static constexpr int32_t PageWidth = 128;
    static constexpr int32_t PageHeight = 256;

    struct Placement {
        int32_t page;
        int32_t x, y;
    };

    // False only for a block larger than a page.
    bool Place(int32_t width, int32_t height, Placement& out);
    int32_t PageCount() const { return pages; }

  private:
    struct Rect {
        int32_t x, y, w, h;
    };
    void StartPage();

    std::vector<Rect> free;
    int32_t pages = 0;
};
