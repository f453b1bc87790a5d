/*
 * Builds grids of open and solid cells whose boundaries fall exactly where openness can change.
 * One grid comes from the described boxes, and another is derived from an existing grid by
 * shrinking its open space. Both collect the boundaries of each axis first, sort them, start with
 * all cells solid and then decide each cell from its centre alone.
 */
#include "tools/mkmap/CellGrid.h"

#include <algorithm>

namespace mkmap {

namespace {

// Sorting must come first, since std::unique drops only neighbouring duplicates. Values are
// compared exactly, so nearly equal coordinates remain separate boundaries.
void SortUnique(std::vector<float>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

// A point on a face counts as outside, so a box without thickness contains nothing.
bool Inside(const Box& b, const float* p) {
    for (int k = 0; k < 3; ++k)
        if (p[k] <= b.mins[k] || p[k] >= b.maxs[k])
            return false;
    return true;
}

} // namespace

CellGrid CellGrid::FromDescription(const MapDescription& map) {
    CellGrid g;
    for (int k = 0; k < 3; ++k) {
        g.axis[k] = {-Far, Far};
        for (const Space& s : map.spaces) {
            g.axis[k].push_back(s.box.mins[k]);
            g.axis[k].push_back(s.box.maxs[k]);
        }
        for (const Panel& p : map.panels) {
            g.axis[k].push_back(p.box.mins[k]);
            g.axis[k].push_back(p.box.maxs[k]);
        }
        SortUnique(g.axis[k]);
    }
    g.owner.assign(size_t(g.Size(0)) * size_t(g.Size(1)) * size_t(g.Size(2)), -1);
    for (int32_t k = 0; k < g.Size(2); ++k)
        for (int32_t j = 0; j < g.Size(1); ++j)
            for (int32_t i = 0; i < g.Size(0); ++i) {
                // Every box face is a cell boundary, so a cell lies wholly inside or outside each
                // space and its centre can stand for all of it.
                float centre[3] = {(g.axis[0][size_t(i)] + g.axis[0][size_t(i) + 1]) * 0.5f,
                                   (g.axis[1][size_t(j)] + g.axis[1][size_t(j) + 1]) * 0.5f,
                                   (g.axis[2][size_t(k)] + g.axis[2][size_t(k) + 1]) * 0.5f};
                for (size_t s = 0; s < map.spaces.size(); ++s)
                    if (Inside(map.spaces[s].box, centre)) {
                        g.owner[g.Index(i, j, k)] = int32_t(s);
                        // Where spaces overlap, the one listed first owns the cell.
                        break;
                    }
            }
    return g;
}

// Whether the cube fits can change only at distance r from an old boundary, and those positions
// become the new boundaries. With boundaries 0 and 100 around an open cell and r = 16, the new
// ones are -16, 16, 84 and 116, and only the cell from 16 to 84 is open.
CellGrid CellGrid::Eroded(float r) const {
    CellGrid g;
    for (int k = 0; k < 3; ++k) {
        g.axis[k] = {-Far, Far};
        // The two end boundaries are skipped so that the outer limits stay at -Far and Far.
        for (size_t n = 1; n + 1 < axis[k].size(); ++n) {
            g.axis[k].push_back(axis[k][n] - r);
            g.axis[k].push_back(axis[k][n] + r);
        }
        SortUnique(g.axis[k]);
    }
    g.owner.assign(size_t(g.Size(0)) * size_t(g.Size(1)) * size_t(g.Size(2)), -1);
    // The range of this grid's cells that an interval [lo, hi] overlaps.
    auto range = [&](int k, float lo, float hi, int32_t& first, int32_t& last) {
        const std::vector<float>& a = axis[k];
        // Merely touching a cell does not count as overlap: for boundaries 0 and 100, the interval
        // from 0 to 100 selects just the cell between them.
        first = int32_t(std::upper_bound(a.begin(), a.end(), lo) - a.begin()) - 1;
        last = int32_t(std::lower_bound(a.begin(), a.end(), hi) - a.begin()) - 1;
        // A cube near the rim may reach past Far, so the range is clamped to existing cells.
        first = std::max(first, 0);
        last = std::min(last, Size(k) - 1);
    };
    for (int32_t k = 0; k < g.Size(2); ++k)
        for (int32_t j = 0; j < g.Size(1); ++j)
            for (int32_t i = 0; i < g.Size(0); ++i) {
                int32_t cell[3] = {i, j, k};
                int32_t first[3], last[3];
                for (int a = 0; a < 3; ++a) {
                    float c = (g.axis[a][size_t(cell[a])] + g.axis[a][size_t(cell[a]) + 1]) * 0.5f;
                    range(a, c - r, c + r, first[a], last[a]);
                }
                bool open = true;
                for (int32_t z = first[2]; z <= last[2] && open; ++z)
                    for (int32_t y = first[1]; y <= last[1] && open; ++y)
                        for (int32_t x = first[0]; x <= last[0] && open; ++x)
                            open = At(x, y, z) >= 0;
                // The 0 here means only open; the owning space is not carried over.
                if (open)
                    g.owner[g.Index(i, j, k)] = 0;
            }
    return g;
}

} // namespace mkmap
