/*
 * Splits a grid of open and solid cells recursively into a binary tree whose leaves are uniform
 * boxes. A summed table is filled once from the grid, and each recursion step asks it whether the
 * current box is all solid, all open or mixed. A uniform box ends the recursion, while a mixed one
 * is cut at the best grid boundary inside it and both halves are built in turn. Nodes and open
 * leaves are appended to one shared tree, and the codes returned by the recursion link them
 * together.
 */
#include "tools/mkmap/BoxTree.h"

#include <cstdlib>

namespace mkmap {

namespace {

// Counts open cells in any box of cells in constant time.
class OpenCounts {
  public:
    explicit OpenCounts(const CellGrid& g) {
        // The extra layer on each axis stays zero, so a box touching the grid's low edge needs no
        // special case in the lookups.
        for (int k = 0; k < 3; ++k)
            n[k] = g.Size(k) + 1;
        sums.assign(size_t(n[0]) * size_t(n[1]) * size_t(n[2]), 0);
        for (int32_t z = 1; z < n[2]; ++z)
            for (int32_t y = 1; y < n[1]; ++y)
                for (int32_t x = 1; x < n[0]; ++x)
                    At(x, y, z) = (g.At(x - 1, y - 1, z - 1) >= 0 ? 1 : 0) + At(x - 1, y, z) +
                                  At(x, y - 1, z) + At(x, y, z - 1) - At(x - 1, y - 1, z) -
                                  At(x - 1, y, z - 1) - At(x, y - 1, z - 1) +
                                  At(x - 1, y - 1, z - 1);
    }
    // hi is exclusive. Taking off the three slabs below lo removes their overlaps twice, so these
    // are added back and the shared corner is subtracted once more. Along one axis, cells 2 and 3
    // would be Get(4) - Get(2).
    int64_t Count(const int32_t* lo, const int32_t* hi) const {
        return Get(hi[0], hi[1], hi[2]) - Get(lo[0], hi[1], hi[2]) - Get(hi[0], lo[1], hi[2]) -
               Get(hi[0], hi[1], lo[2]) + Get(lo[0], lo[1], hi[2]) + Get(lo[0], hi[1], lo[2]) +
               Get(hi[0], lo[1], lo[2]) - Get(lo[0], lo[1], lo[2]);
    }

  private:
    int64_t& At(int32_t x, int32_t y, int32_t z) {
        return sums[(size_t(z) * size_t(n[1]) + size_t(y)) * size_t(n[0]) + size_t(x)];
    }
    int64_t Get(int32_t x, int32_t y, int32_t z) const {
        return sums[(size_t(z) * size_t(n[1]) + size_t(y)) * size_t(n[0]) + size_t(x)];
    }
    int32_t n[3];
    std::vector<int64_t> sums;
};

int64_t Volume(const int32_t* lo, const int32_t* hi) {
    // The cast on the first factor makes the whole product 64-bit.
    return int64_t(hi[0] - lo[0]) * (hi[1] - lo[1]) * (hi[2] - lo[2]);
}

struct Builder {
    const CellGrid& grid;
    OpenCounts counts;
    BoxTree& tree;

    int32_t Build(const int32_t* lo, const int32_t* hi, int32_t parent) {
        const int64_t open = counts.Count(lo, hi);
        if (open == 0)
            return BoxTree::Solid;
        if (open == Volume(lo, hi)) {
            BoxTree::Leaf leaf{};
            for (int k = 0; k < 3; ++k) {
                leaf.lo[k] = lo[k];
                leaf.hi[k] = hi[k];
            }
            leaf.parent = parent;
            tree.leaves.push_back(leaf);
            return BoxTree::LeafCode(int32_t(tree.leaves.size()) - 1);
        }
        // The split that leaves the most cells in children that need no further splitting;
        // among equals the most even one.
        int bestAxis = -1;
        int32_t bestSplit = 0;
        // Starting at -1 lets a split with gain 0 be accepted, so a mixed box, which has at least
        // two cells, always finds one. For a row of open, open, solid, open, the splits at 1, 2
        // and 3 gain 1, 2 and 1, so 2 wins. On a full tie the earlier axis and lower boundary
        // stay.
        int64_t bestGain = -1, bestBalance = 0;
        for (int a = 0; a < 3; ++a)
            for (int32_t s = lo[a] + 1; s < hi[a]; ++s) {
                int32_t midHi[3] = {hi[0], hi[1], hi[2]};
                int32_t midLo[3] = {lo[0], lo[1], lo[2]};
                midHi[a] = s;
                midLo[a] = s;
                int64_t below = counts.Count(lo, midHi), above = counts.Count(midLo, hi);
                int64_t vBelow = Volume(lo, midHi), vAbove = Volume(midLo, hi);
                int64_t gain = (below == 0 || below == vBelow ? vBelow : 0) +
                               (above == 0 || above == vAbove ? vAbove : 0);
                int64_t balance = std::llabs(vBelow - vAbove);
                if (gain > bestGain || (gain == bestGain && balance < bestBalance)) {
                    bestAxis = a;
                    bestSplit = s;
                    bestGain = gain;
                    bestBalance = balance;
                }
            }
        const int32_t index = int32_t(tree.nodes.size());
        BoxTree::Node node{};
        node.axis = bestAxis;
        node.split = bestSplit;
        node.parent = parent;
        for (int k = 0; k < 3; ++k) {
            node.lo[k] = lo[k];
            node.hi[k] = hi[k];
        }
        // Appended before the recursion so that both children can record this index as their
        // parent.
        tree.nodes.push_back(node);
        int32_t aboveLo[3] = {lo[0], lo[1], lo[2]};
        int32_t belowHi[3] = {hi[0], hi[1], hi[2]};
        aboveLo[bestAxis] = bestSplit;
        belowHi[bestAxis] = bestSplit;
        const int32_t above = Build(aboveLo, hi, index);
        const int32_t below = Build(lo, belowHi, index);
        // The node is looked up again by index because the recursive calls append to nodes and may
        // move its storage, which would invalidate a reference held across them.
        tree.nodes[size_t(index)].children[0] = above;
        tree.nodes[size_t(index)].children[1] = below;
        return index;
    }
};

} // namespace

BoxTree BoxTree::Build(const CellGrid& grid) {
    BoxTree tree;
    Builder builder{grid, OpenCounts(grid), tree};
    const int32_t lo[3] = {0, 0, 0};
    const int32_t hi[3] = {grid.Size(0), grid.Size(1), grid.Size(2)};
    // The parent -1 marks the root. A grid that is uniform throughout yields no nodes, and root is
    // then Solid or the code of leaf 0.
    tree.root = builder.Build(lo, hi, -1);
    return tree;
}

} // namespace mkmap
