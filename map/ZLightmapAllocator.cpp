#include "map/ZLightmapAllocator.h"

#include <cstddef>

void ZLightmapAllocator::StartPage() {
    free.clear();
    free.push_back(Rect{0, 0, PageWidth, PageHeight});
    ++pages;
}

bool ZLightmapAllocator::Place(int32_t width, int32_t height, Placement& out) {
    if (width <= 0 || height <= 0 || width > PageWidth || height > PageHeight)
        return false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        size_t best = free.size();
        int64_t bestArea = 0;
        for (size_t i = 0; i < free.size(); ++i) {
            const Rect& r = free[i];
            if (r.w < width || r.h < height)
                continue;
            int64_t area = int64_t(r.w) * r.h;
            if (best == free.size() || area < bestArea) {
                best = i;
                bestArea = area;
            }
        }
        if (best == free.size()) {
            StartPage();
            continue;
        }
        Rect r = free[best];
        out = Placement{pages - 1, r.x, r.y};
        if (r.w < r.h) {
            // Taller than wide: the rest of the block's row splits off to the right, the
            // rectangle keeps what lies below the block.
            if (width < r.w)
                free.push_back(Rect{r.x + width, r.y, r.w - width, height});
            free[best] = Rect{r.x, r.y + height, r.w, r.h - height};
        } else {
            // At least as wide as high: the rest of the block's column splits off below, the
            // rectangle keeps what lies right of the block.
            if (height < r.h)
                free.push_back(Rect{r.x, r.y + height, width, r.h - height});
            free[best] = Rect{r.x + width, r.y, r.w - width, r.h};
        }
        return true;
    }
    return false;
}
