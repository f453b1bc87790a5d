#pragma once

#include <cstdint>
#include <vector>

#include "tools/mkmap/CellGrid.h"

namespace mkmap {

// An axis-aligned BSP tree over a cell grid: every node splits its range of cells at one grid
// boundary, and every leaf is a box of cells that are all open (an open leaf) or all solid.
struct BoxTree {
    static constexpr int32_t Solid = -1;
    // Child codes: >= 0 a node, Solid, or LeafCode(n) for open leaf n.
    static constexpr int32_t LeafCode(int32_t leaf) { return -2 - leaf; }
    static constexpr int32_t LeafOf(int32_t code) { return -2 - code; }

    struct Node {
        int axis;
        int32_t split;       // grid boundary index on that axis
        int32_t children[2]; // [0] above the plane (larger coordinate), [1] below
        int32_t parent;
        int32_t lo[3], hi[3]; // cell range covered
    };
    struct Leaf {
        int32_t lo[3], hi[3]; // cell range [lo, hi)
        int32_t parent;
    };

    std::vector<Node> nodes;
    std::vector<Leaf> leaves;
    int32_t root = Solid;

    static BoxTree Build(const CellGrid& grid);
};

} // namespace mkmap
