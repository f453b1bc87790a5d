#pragma once

#include <cstdint>
#include <vector>

#include "tools/mkmap/MapDescription.h"

namespace mkmap {

// Space cut into boxes by every coordinate the description uses. Each cell is solid (-1) or
// open, holding the index of the space it belongs to. The outermost cells, reaching out to
// +-Far, are always solid, so the open space is closed on every side.
struct CellGrid {
    static constexpr float Far = 4096.0f;

    std::vector<float> axis[3]; // sorted cell boundaries per axis, from -Far to +Far
    std::vector<int32_t> owner;

    int32_t Size(int k) const { return int32_t(axis[k].size()) - 1; }
    size_t Index(int32_t i, int32_t j, int32_t k) const {
        return (size_t(k) * size_t(Size(1)) + size_t(j)) * size_t(Size(0)) + size_t(i);
    }
    int32_t At(int32_t i, int32_t j, int32_t k) const { return owner[Index(i, j, k)]; }
    int32_t At(const int32_t* c) const { return At(c[0], c[1], c[2]); }

    // The cells of the description's open spaces; panel edges become cell boundaries too, so
    // that a panel covers whole cells of its wall.
    static CellGrid FromDescription(const MapDescription& map);
    // The open space shrunk by half-extent r on every side: a point is open when the cube of
    // half-size r around it lies wholly in open space. This is the world grown by a moving cube.
    CellGrid Eroded(float r) const;
};

} // namespace mkmap
