/*
 * Turns a map description into the in-memory lumps of a BSP file. Run cuts the world into a cell
 * grid and a tree of open boxes, writes nodes and leaves, collects the rectangles where open cells
 * meet solid ones, and emits and lights them as faces. Clip hulls, textures, entities and the
 * model record follow. The steps share the output object and the rects list, and their order
 * matters: faces write their ranges into nodes and leaves that must already exist, lighting pairs
 * face i with rectangle i, and the model record needs the hull roots and final counts.
 */
#include "tools/mkmap/MapCompiler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>

#include "tools/mkmap/BoxTree.h"
#include "tools/mkmap/CellGrid.h"

namespace mkmap {

namespace {

// One rectangle on an axis plane: the face lies at coordinate c on axis a, spanning [u0, u1] on
// axis (a + 1) % 3 and [v0, v1] on axis (a + 2) % 3, and faces +a when facing > 0.
struct Rect {
    int axis;
    float c;
    int facing;
    float u0, u1, v0, v1;
    int material;
    int32_t node; // the tree node whose plane holds it
    int32_t leaf; // file leaf index
};

// A texture together with the panel it is stretched over. Two panels with the same texture stay
// separate materials, because their boxes give them different scales and offsets in TexInfo.
struct Material {
    int texture; // index into the description's textures
    int panel;   // -1 for tiling textures
    bool operator<(const Material& o) const {
        return std::tie(texture, panel) < std::tie(o.texture, o.panel);
    }
};

// Rounds to the nearest whole number with halves going up, then clamps to 16 bits: 2.5 gives 3,
// -2.5 gives -2 and 40000 gives 32767.
int16_t Short(float v) {
    return int16_t(std::clamp(std::floor(v + 0.5f), -32768.0f, 32767.0f));
}

// Holds the working state of one compilation. It keeps references to the description and the
// output, so both must outlive it, and the emit steps append, so Run is meant to be called once
// per object.
class Compiler {
  public:
    Compiler(const MapDescription& m, BspData& o) : map(m), out(o) {}

    bool Run(std::string& error) {
        grid = CellGrid::FromDescription(map);
        tree = BoxTree::Build(grid);
        // A negative root is a leaf code, so there would be no node for faces to hang on. Stopping
        // here lets the later steps treat tree.root as a node index.
        if (tree.root < 0) {
            error = "the map has no open space";
            return false;
        }
        if (map.hasStart && !IsOpen(map.start)) {
            error = "the start lies in solid space";
            return false;
        }
        // Light numbers in messages count from 1 in description order, as they do in
        // ParseDescription.
        for (size_t i = 0; i < map.lights.size(); ++i)
            if (!IsOpen(map.lights[i].origin)) {
                error = "light " + std::to_string(i + 1) + " lies in solid space";
                return false;
            }
        OpenBounds();
        EmitNodeTree();
        if (!CollectFaces(error))
            return false;
        // EmitFaces narrows face indices to 16 bits, so the count has to be checked before it
        // runs. CheckLimits at the end would come too late to prevent wrapped indices.
        if (rects.size() > 65535) {
            error = "the map has more faces than the file's 16-bit indices allow";
            return false;
        }
        EmitFaces();
        if (!LightFaces(error))
            return false;
        // The eroded grid has its open space shrunk by the half size, so a swept shape can be
        // traced through it as a point. These trees add planes to the same list that the nodes and
        // faces use.
        for (int h = 0; h < 3; ++h)
            hullRoots[h] = EmitClipHull(grid.Eroded(HullHalfSizes[h]));
        EmitTextures();
        EmitEntities();
        EmitModel();
        return CheckLimits(error);
    }

  private:
    const MapDescription& map;
    BspData& out;
    CellGrid grid;
    BoxTree tree;
    float openMins[3] = {0, 0, 0}, openMaxs[3] = {0, 0, 0};
    // Finds planes by axis and exact distance, so that nodes, faces and clip nodes lying at the
    // same coordinate share one plane.
    std::map<std::pair<int, float>, int32_t> planeIndex;
    // Filled by CollectFaces and sorted by EmitFaces. From then on its order must not change,
    // because entry i describes out.faces[i].
    std::vector<Rect> rects;
    // A material is known by its index here, in Rect as well as in the texInfoIndex key, so
    // entries may be added but not moved.
    std::vector<Material> materials;
    std::map<std::tuple<int, int, int>, int32_t> texInfoIndex; // axis, facing, material
    int32_t hullRoots[3] = {0, 0, 0};

    // Position of grid boundary i on axis k. Cell i lies between boundaries i and i + 1.
    float Coord(int k, int32_t i) const { return grid.axis[k][size_t(i)]; }

    // Walks from the root down to a leaf code, which is negative. A point exactly on a split goes
    // to child 0, the upper side: with a split at 64, 64 goes up and 63.9 goes down. Clear follows
    // the same convention.
    bool IsOpen(const float* p) const {
        int32_t code = tree.root;
        while (code >= 0) {
            const BoxTree::Node& n = tree.nodes[size_t(code)];
            code = n.children[p[n.axis] >= Coord(n.axis, n.split) ? 0 : 1];
        }
        return code != BoxTree::Solid;
    }

    void OpenBounds() {
        for (int k = 0; k < 3; ++k) {
            // The bounds start inside out, so the first box replaces both ends.
            openMins[k] = 1e30f;
            openMaxs[k] = -1e30f;
        }
        for (const Space& s : map.spaces)
            for (int k = 0; k < 3; ++k) {
                openMins[k] = std::min(openMins[k], s.box.mins[k]);
                openMaxs[k] = std::max(openMaxs[k], s.box.maxs[k]);
            }
    }

    // Returns the index of an axial plane, adding it on first use. Normals point along the
    // positive axis; a face looking the other way uses the same plane and sets its side flag.
    int32_t Plane(int axis, float dist) {
        auto key = std::make_pair(axis, dist);
        auto it = planeIndex.find(key);
        if (it != planeIndex.end())
            return it->second;
        BspPlane p{};
        p.normal[axis] = 1.0f;
        p.dist = dist;
        p.type = axis;
        out.planes.push_back(p);
        int32_t index = int32_t(out.planes.size()) - 1;
        planeIndex[key] = index;
        return index;
    }

    // File leaf 0 is the shared solid outside; open leaf n becomes file leaf n + 1.
    static int16_t NodeChild(int32_t code) {
        // Node indices carry over unchanged because EmitNodeTree writes the nodes in tree order.
        if (code >= 0)
            return int16_t(code);
        if (code == BoxTree::Solid)
            return int16_t(~0);
        // Leaves are stored as the complement of their file index: open leaf 2 is file leaf 3 and
        // is written as ~3, which is -4. The solid leaf 0 becomes -1.
        return int16_t(~(BoxTree::LeafOf(code) + 1));
    }

    void EmitNodeTree() {
        for (const BoxTree::Node& n : tree.nodes) {
            BspNode node{};
            node.plane = Plane(n.axis, Coord(n.axis, n.split));
            node.children[0] = NodeChild(n.children[0]);
            node.children[1] = NodeChild(n.children[1]);
            for (int k = 0; k < 3; ++k) {
                // Boxes reach no further than the open space: the outside is never drawn.
                node.mins[k] = Short(std::max(Coord(k, n.lo[k]), openMins[k]));
                node.maxs[k] = Short(std::min(Coord(k, n.hi[k]), openMaxs[k]));
            }
            out.nodes.push_back(node);
        }
        BspLeaf solid{};
        // The codes -2 for solid and -1 for open are the same ones EmitClipHull puts in its
        // children.
        solid.contents = -2;
        solid.visOffset = -1;
        out.leaves.push_back(solid);
        // The solid leaf was pushed first, so open leaf n lands at index n + 1. NodeChild and the
        // leaf field of Rect both count on this.
        for (const BoxTree::Leaf& l : tree.leaves) {
            BspLeaf leaf{};
            leaf.contents = -1;
            leaf.visOffset = -1;
            for (int k = 0; k < 3; ++k) {
                leaf.mins[k] = Short(Coord(k, l.lo[k]));
                leaf.maxs[k] = Short(Coord(k, l.hi[k]));
            }
            out.leaves.push_back(leaf);
        }
    }

    // Returns the index of an equal material or appends a new one. Equality is taken from the
    // ordering: neither of the two is less than the other.
    int MaterialOf(const Material& m) {
        for (size_t i = 0; i < materials.size(); ++i)
            if (!(materials[i] < m) && !(m < materials[i]))
                return int(i);
        materials.push_back(m);
        return int(materials.size()) - 1;
    }

    // The index fits the file's texture list too, because EmitTextures keeps the description's
    // order. An unknown name falls back to texture 0; ParseDescription refuses such names
    // beforehand.
    int TextureIndex(const std::string& name) const {
        for (size_t i = 0; i < map.textures.size(); ++i)
            if (map.textures[i].name == name)
                return int(i);
        return 0;
    }

    // The nearest ancestor of a leaf that splits at grid boundary `split` on `axis`.
    int32_t OwnerNode(int32_t leaf, int axis, int32_t split) const {
        // Climbs from the leaf towards the root and stops at the first match. A face must belong
        // to the node whose plane it lies on, since EmitFaces records face ranges per node.
        for (int32_t n = tree.leaves[size_t(leaf)].parent; n >= 0; n = tree.nodes[size_t(n)].parent)
            if (tree.nodes[size_t(n)].axis == axis && tree.nodes[size_t(n)].split == split)
                return n;
        return -1;
    }

    // The material of a solid side cell of an open cell.
    int CellMaterial(const int32_t* openCell, int axis, int facing, float c, float cu, float cv) {
        // The grid value of an open cell is the index of its space, while solid cells are
        // negative. The caller must therefore pass the open cell, not the solid one across the
        // face.
        const Space& space = map.spaces[size_t(grid.At(openCell))];
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        // The first matching panel wins. It must be flat on this axis at exactly the face's
        // coordinate, and the cell's centre must lie strictly inside it; the centre decides for
        // the whole cell.
        for (size_t p = 0; p < map.panels.size(); ++p) {
            const Box& b = map.panels[p].box;
            if (b.mins[axis] == b.maxs[axis] && b.mins[axis] == c && cu > b.mins[u] &&
                cu < b.maxs[u] && cv > b.mins[v] && cv < b.maxs[v])
                return MaterialOf({TextureIndex(map.panels[p].texture), int(p)});
        }
        // Axis 2 is vertical, so a face looking up is a floor and one looking down is a ceiling.
        // The other two axes give walls.
        const std::string& name =
            axis != 2 ? space.wall : (facing > 0 ? space.floor : space.ceiling);
        return MaterialOf({TextureIndex(name), -1});
    }

    // Visits the six sides of each open leaf, marks the side cells that have solid behind them,
    // merges them into rectangles and hands those to AddCut.
    bool CollectFaces(std::string& error) {
        for (int32_t li = 0; li < int32_t(tree.leaves.size()); ++li) {
            const BoxTree::Leaf& leaf = tree.leaves[size_t(li)];
            for (int axis = 0; axis < 3; ++axis)
                for (int facing : {1, -1}) {
                    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                    // A face looking along +axis bounds the leaf from below. For a leaf with lo 3
                    // and hi 6, facing +1 gives boundary 3, inside 3 and across 2; facing -1 gives
                    // boundary 6, inside 5 and across 6.
                    const int32_t boundary = facing > 0 ? leaf.lo[axis] : leaf.hi[axis];
                    const int32_t inside = facing > 0 ? leaf.lo[axis] : leaf.hi[axis] - 1;
                    const int32_t across = facing > 0 ? leaf.lo[axis] - 1 : leaf.hi[axis];
                    const float c = Coord(axis, boundary);
                    const int32_t nu = leaf.hi[u] - leaf.lo[u], nv = leaf.hi[v] - leaf.lo[v];
                    // Material of each side cell, -1 where the cell across is open.
                    std::vector<int> cells(size_t(nu) * size_t(nv), -1);
                    for (int32_t jv = 0; jv < nv; ++jv)
                        for (int32_t ju = 0; ju < nu; ++ju) {
                            int32_t cell[3], other[3];
                            cell[axis] = inside;
                            other[axis] = across;
                            cell[u] = other[u] = leaf.lo[u] + ju;
                            cell[v] = other[v] = leaf.lo[v] + jv;
                            // Open space on the far side needs no face, so the cell stays -1 and
                            // the merge below passes over it.
                            if (grid.At(other) >= 0)
                                continue;
                            float cu = (Coord(u, cell[u]) + Coord(u, cell[u] + 1)) * 0.5f;
                            float cv = (Coord(v, cell[v]) + Coord(v, cell[v] + 1)) * 0.5f;
                            cells[size_t(jv) * size_t(nu) + size_t(ju)] =
                                CellMaterial(cell, axis, facing, c, cu, cv);
                        }
                    const int32_t owner = OwnerNode(li, axis, boundary);
                    bool any =
                        std::any_of(cells.begin(), cells.end(), [](int m) { return m >= 0; });
                    // A side with solid cells needs a node that splits there. Where the leaf ends
                    // at the edge of the grid no ancestor does, and the face would have no owner.
                    if (any && owner < 0) {
                        error = "an open leaf touches the edge of the world";
                        return false;
                    }
                    // Greedy merge of equal cells into rectangles.
                    for (int32_t jv = 0; jv < nv; ++jv)
                        for (int32_t ju = 0; ju < nu; ++ju) {
                            int m = cells[size_t(jv) * size_t(nu) + size_t(ju)];
                            if (m < 0)
                                continue;
                            // The rectangle grows along u first, then along v for as long as the
                            // full width matches. With rows "m m m" and "m m -", the first
                            // rectangle is 3 by 1 and the second 2 by 1.
                            int32_t eu = ju + 1;
                            while (eu < nu && cells[size_t(jv) * size_t(nu) + size_t(eu)] == m)
                                ++eu;
                            int32_t ev = jv + 1;
                            for (; ev < nv; ++ev) {
                                bool row = true;
                                for (int32_t k = ju; k < eu && row; ++k)
                                    row = cells[size_t(ev) * size_t(nu) + size_t(k)] == m;
                                if (!row)
                                    break;
                            }
                            // Used cells are cleared so that no later start covers them a second
                            // time.
                            for (int32_t y = jv; y < ev; ++y)
                                for (int32_t x = ju; x < eu; ++x)
                                    cells[size_t(y) * size_t(nu) + size_t(x)] = -1;
                            // eu and ev are one past the last merged cell, which makes them the
                            // boundary indices of the far edges.
                            Rect r{axis,
                                   c,
                                   facing,
                                   Coord(u, leaf.lo[u] + ju),
                                   Coord(u, leaf.lo[u] + eu),
                                   Coord(v, leaf.lo[v] + jv),
                                   Coord(v, leaf.lo[v] + ev),
                                   m,
                                   owner,
                                   li + 1};
                            AddCut(r);
                        }
                }
        }
        return true;
    }

    // Returns the texture mapping for a direction and material, creating it once. AddSplit creates
    // the entries while sizing faces, and EmitFaces later finds the same ones by key.
    int32_t TexInfo(int axis, int facing, int material) {
        auto key = std::make_tuple(axis, facing, material);
        auto it = texInfoIndex.find(key);
        if (it != texInfoIndex.end())
            return it->second;
        BspTexInfo t{};
        // s runs to the right and t downwards as seen from the open side, walls upright.
        if (axis == 2) {
            // On floors and ceilings s follows +x. t follows -y on a floor and +y on a ceiling,
            // because the ceiling is seen from below.
            t.s[0] = 1;
            t.t[1] = float(-facing);
        } else {
            // right = (-facing normal) x up
            if (axis == 0)
                t.s[1] = float(facing);
            else
                t.s[0] = float(-facing);
            t.t[2] = -1;
        }
        const Material& m = materials[size_t(material)];
        if (m.panel >= 0) {
            // The panel's texture is stretched once across the panel.
            const Box& b = map.panels[size_t(m.panel)].box;
            const TextureDef& tex = map.textures[size_t(m.texture)];
            // Runs once for s and once for t. Only one of the first three values is nonzero at
            // this point, and comp finds it.
            for (float* axisOffset : {t.s, t.t}) {
                int comp = axisOffset[0] != 0 ? 0 : axisOffset[1] != 0 ? 1 : 2;
                float sign = axisOffset[comp];
                float size = b.maxs[comp] - b.mins[comp];
                float texels = float(axisOffset == t.s ? tex.width : tex.height);
                float scale = texels / size;
                axisOffset[comp] = sign * scale;
                // The offset moves the panel's lowest value to texel 0. For t on a wall panel from
                // z 0 to 64 with a texture 128 high, the scale is 2 and the component -2; lowest
                // is -64 and the offset 128. So z 64 maps to 0 and z 0 to 128.
                float lowest = std::min(sign * b.mins[comp], sign * b.maxs[comp]);
                axisOffset[3] = -scale * lowest;
            }
        }
        t.texture = m.texture;
        out.texInfos.push_back(t);
        int32_t index = int32_t(out.texInfos.size()) - 1;
        texInfoIndex[key] = index;
        return index;
    }

    // Turns a position in the rectangle's own u and v directions back into x, y, z order.
    static void Corner(const Rect& r, float a, float b, float* p) {
        p[r.axis] = r.c;
        p[(r.axis + 1) % 3] = a;
        p[(r.axis + 2) % 3] = b;
    }

    // s or t of a point exactly as the loader works it out, in luxel units.
    static float LuxelCoord(const float* axisOffset, const float* p) {
        // The order of the additions is deliberate. Another order could round differently, and
        // near a whole luxel floor or ceil would then give a light map size that differs from the
        // loader's.
        float dot = axisOffset[0] * p[0] + axisOffset[2] * p[2] + axisOffset[1] * p[1];
        return (dot + axisOffset[3]) / LuxelSpacing;
    }

    void Extents(const Rect& r, const BspTexInfo& t, int& width, int& height, float& sBase,
                 float& tBase) const {
        float smin = 1e30f, smax = -1e30f, tmin = 1e30f, tmax = -1e30f;
        for (float a : {r.u0, r.u1})
            for (float b : {r.v0, r.v1}) {
                float p[3];
                Corner(r, a, b, p);
                float s = LuxelCoord(t.s, p), tt = LuxelCoord(t.t, p);
                smin = std::min(smin, s);
                smax = std::max(smax, s);
                tmin = std::min(tmin, tt);
                tmax = std::max(tmax, tt);
            }
        // Both end luxels count, hence the + 1. A span of 0 to 64 texels is 0 to 4 luxels and 5
        // wide; 8 to 72 is 0.5 to 4.5, widened to 0 to 5 and 6 wide.
        sBase = std::floor(smin);
        tBase = std::floor(tmin);
        width = int(std::ceil(smax) - sBase) + 1;
        height = int(std::ceil(tmax) - tBase) + 1;
    }

    // Cuts a rectangle at the multiples of the subdivision size that cross it.
    void AddCut(const Rect& r) {
        // Zero switches the regular cuts off; AddSplit still enforces the light map limit.
        const float step = map.subdivide;
        if (step <= 0) {
            AddSplit(r);
            return;
        }
        auto cuts = [step](float lo, float hi) {
            std::vector<float> at = {lo};
            // Starts at the first multiple strictly above lo, so a rectangle that begins on a
            // multiple gets no empty piece. With step 64, the range 32 to 160 becomes 32-64,
            // 64-128 and 128-160.
            for (float c = (std::floor(lo / step) + 1) * step; c < hi; c += step)
                at.push_back(c);
            at.push_back(hi);
            return at;
        };
        const std::vector<float> us = cuts(r.u0, r.u1), vs = cuts(r.v0, r.v1);
        for (size_t i = 0; i + 1 < us.size(); ++i)
            for (size_t j = 0; j + 1 < vs.size(); ++j) {
                Rect piece = r;
                piece.u0 = us[i];
                piece.u1 = us[i + 1];
                piece.v0 = vs[j];
                piece.v1 = vs[j + 1];
                AddSplit(piece);
            }
    }

    // Halves a rectangle until its light map fits the loader's limit.
    void AddSplit(const Rect& r) {
        // With plain scaling, a wall from 0 to 256 would need 17 luxels, one more than MaxLuxels.
        // It is halved at 128, and each half needs 9.
        const BspTexInfo t = out.texInfos[size_t(TexInfo(r.axis, r.facing, r.material))];
        int width, height;
        float sBase, tBase;
        Extents(r, t, width, height, sBase, tBase);
        if (width <= MaxLuxels && height <= MaxLuxels) {
            rects.push_back(r);
            return;
        }
        // Which rectangle direction s runs along.
        int sComp = t.s[0] != 0 ? 0 : t.s[1] != 0 ? 1 : 2;
        bool sAlongU = sComp == (r.axis + 1) % 3;
        // Cuts along the direction that is too long. A wide light map is cut along s; otherwise
        // the height is too large and the cut runs along t, which is the rectangle direction s
        // does not use.
        bool splitU = (width > MaxLuxels) == sAlongU;
        Rect a = r, b = r;
        if (splitU) {
            // Both halves take the same whole-number midpoint, so they meet without a gap: 0 to
            // 255 is cut at 127.
            float mid = std::floor((r.u0 + r.u1) * 0.5f);
            a.u1 = b.u0 = mid;
        } else {
            float mid = std::floor((r.v0 + r.v1) * 0.5f);
            a.v1 = b.v0 = mid;
        }
        AddSplit(a);
        AddSplit(b);
    }

    // Returns the index of a point, adding it on first use. Coordinates must match exactly, and
    // equal corners have to share an index for EmitFaces to find common edges.
    int32_t Vertex(const float* p, std::map<std::tuple<float, float, float>, int32_t>& seen) {
        auto key = std::make_tuple(p[0], p[1], p[2]);
        auto it = seen.find(key);
        if (it != seen.end())
            return it->second;
        int32_t index = int32_t(out.vertices.size() / 3);
        out.vertices.insert(out.vertices.end(), p, p + 3);
        seen[key] = index;
        return index;
    }

    void EmitFaces() {
        // A node stores its faces as a start and a count, so they must be contiguous. Sorting the
        // rectangles rather than the finished faces keeps both lists in step for LightFaces.
        std::stable_sort(rects.begin(), rects.end(),
                         [](const Rect& a, const Rect& b) { return a.node < b.node; });
        std::map<std::tuple<float, float, float>, int32_t> seenVertices;
        std::map<std::pair<int32_t, int32_t>, int32_t> seenEdges;
        out.edges = {0, 0}; // edge 0 cannot be walked backwards, so it is left unused
        std::vector<std::vector<uint16_t>> leafFaces(out.leaves.size());
        for (size_t i = 0; i < rects.size(); ++i) {
            const Rect& r = rects[i];
            BspFace f{};
            f.plane = uint16_t(Plane(r.axis, r.c));
            f.side = r.facing > 0 ? 0 : 1;
            f.texInfo = uint16_t(TexInfo(r.axis, r.facing, r.material));
            f.styles[0] = 0;
            // 255 marks an unused style slot. LightFaces fills in the final styles and the light
            // offset.
            f.styles[1] = f.styles[2] = f.styles[3] = 255;
            f.lightOffset = -1;
            f.firstEdge = int32_t(out.surfEdges.size());
            f.edgeCount = 4;
            // (u0,v0) (u1,v0) (u1,v1) (u0,v1) turns anticlockwise about +axis; faces are wound
            // clockwise as seen from the side they face.
            float uv[4][2] = {{r.u0, r.v0}, {r.u1, r.v0}, {r.u1, r.v1}, {r.u0, r.v1}};
            int32_t index[4];
            for (int k = 0; k < 4; ++k) {
                int corner = r.facing > 0 ? 3 - k : k;
                float p[3];
                Corner(r, uv[corner][0], uv[corner][1], p);
                index[k] = Vertex(p, seenVertices);
            }
            for (int k = 0; k < 4; ++k) {
                int32_t a = index[k], b = index[(k + 1) % 4];
                // Neighbouring faces with the same facing walk their common edge in opposite
                // directions. If the first stored it as edge 5, the second refers to it as -5. An
                // edge met again in the same direction gets an entry of its own.
                auto back = seenEdges.find({b, a});
                if (back != seenEdges.end()) {
                    out.surfEdges.push_back(-back->second);
                    continue;
                }
                int32_t e = int32_t(out.edges.size() / 2);
                out.edges.push_back(uint16_t(a));
                out.edges.push_back(uint16_t(b));
                seenEdges[{a, b}] = e;
                out.surfEdges.push_back(e);
            }
            out.faces.push_back(f);
            // Gathered per leaf and written after the loop, because the faces are in node order
            // while a leaf's marks must be contiguous.
            leafFaces[size_t(r.leaf)].push_back(uint16_t(i));
            BspNode& node = out.nodes[size_t(r.node)];
            // The first face met is the lowest index of the node, since the faces come sorted by
            // node.
            if (node.faceCount == 0)
                node.firstFace = uint16_t(i);
            ++node.faceCount;
        }
        for (size_t l = 0; l < out.leaves.size(); ++l) {
            out.leaves[l].firstMark = uint16_t(out.markSurfaces.size());
            out.leaves[l].markCount = uint16_t(leafFaces[l].size());
            out.markSurfaces.insert(out.markSurfaces.end(), leafFaces[l].begin(),
                                    leafFaces[l].end());
        }
    }

    // True when nothing solid lies between a and b in the node tree.
    bool Clear(int32_t code, const float* a, const float* b) const {
        if (code == BoxTree::Solid)
            return false;
        if (code < 0)
            return true;
        const BoxTree::Node& n = tree.nodes[size_t(code)];
        const float c = Coord(n.axis, n.split);
        // Zero counts as the upper side, as in IsOpen.
        const float da = a[n.axis] - c, db = b[n.axis] - c;
        if (da >= 0 && db >= 0)
            return Clear(n.children[0], a, b);
        if (da < 0 && db < 0)
            return Clear(n.children[1], a, b);
        // The signs differ here, so the divisor cannot be zero. With a 30 above the plane and b 10
        // below it, t is 30 / 40 and the crossing lies three quarters of the way to b.
        float t = da / (da - db);
        float mid[3];
        for (int k = 0; k < 3; ++k)
            mid[k] = a[k] + (b[k] - a[k]) * t;
        // The part next to a is tested first, on a's side of the plane, and the rest on the other
        // side.
        return Clear(n.children[da >= 0 ? 0 : 1], a, mid) &&
               Clear(n.children[da >= 0 ? 1 : 0], mid, b);
    }

    // Light maps, one per light style that reaches the face: style 0 holds the ambient and the
    // fixed lights, every other style the lights of that style alone, so that the game can switch
    // them as groups. False when more than four styles meet on one face.
    bool LightFaces(std::string& error) {
        for (size_t i = 0; i < out.faces.size(); ++i) {
            const Rect& r = rects[i];
            BspFace& f = out.faces[i];
            const BspTexInfo& t = out.texInfos[f.texInfo];
            int width, height;
            float sBase, tBase;
            Extents(r, t, width, height, sBase, tBase);
            const size_t luxels = size_t(width) * size_t(height);
            std::vector<int> styles = {0};
            // Sums are kept as doubles and are clamped once when written, so overlapping lights do
            // not lose fractions or saturate early.
            std::vector<std::vector<double>> maps(1, std::vector<double>(luxels * 3));
            const int sComp = t.s[0] != 0 ? 0 : t.s[1] != 0 ? 1 : 2;
            const int tComp = t.t[0] != 0 ? 0 : t.t[1] != 0 ? 1 : 2;
            const int u = (r.axis + 1) % 3;
            float normal[3] = {0, 0, 0};
            normal[r.axis] = float(r.facing);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    // The luxel's point on the plane, kept just inside the face so that its
                    // line to a light starts in the open.
                    float p[3];
                    // One unit off the face into the open, so the sight line does not begin on the
                    // boundary.
                    p[r.axis] = r.c + normal[r.axis];
                    // Reverses LuxelCoord, which works because s and t each depend on a single
                    // axis. At scale 1 and offset 0, base 2 with x 3 is luxel 5, at coordinate 80.
                    p[sComp] = ((sBase + float(x)) * LuxelSpacing - t.s[3]) / t.s[sComp];
                    p[tComp] = ((tBase + float(y)) * LuxelSpacing - t.t[3]) / t.t[tComp];
                    for (int comp : {sComp, tComp}) {
                        bool alongU = comp == u;
                        float lo = (alongU ? r.u0 : r.v0) + 0.5f;
                        float hi = (alongU ? r.u1 : r.v1) - 0.5f;
                        p[comp] = std::clamp(p[comp], lo, hi);
                    }
                    const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 3;
                    for (int c = 0; c < 3; ++c)
                        maps[0][at + size_t(c)] = map.ambient[c];
                    for (const Light& light : map.lights) {
                        double d[3] = {light.origin[0] - p[0], light.origin[1] - p[1],
                                       light.origin[2] - p[2]};
                        double dist = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                        // A light this close gives no usable direction, and the division below
                        // would blow up.
                        if (dist < 1e-3)
                            continue;
                        double cosine = d[r.axis] * normal[r.axis] / dist;
                        // Lights behind or level with the face are dropped before the costlier
                        // walk through the tree.
                        if (cosine <= 0 || !Clear(tree.root, p, light.origin))
                            continue;
                        size_t slot = size_t(std::find(styles.begin(), styles.end(), light.style) -
                                             styles.begin());
                        if (slot == styles.size()) {
                            // A face record has four style slots, and style 0 occupies the first
                            // from the start.
                            if (styles.size() == 4) {
                                error = "more than four light styles reach one face";
                                return false;
                            }
                            styles.push_back(light.style);
                            // styles and maps grow together, so one slot number serves both.
                            maps.emplace_back(luxels * 3, 0.0);
                        }
                        // Full brightness up to the falloff distance, then falling as 1 / d.
                        double level =
                            light.colour[3] * cosine * std::min(1.0, double(map.falloff) / dist);
                        // With falloff 100, a distance of 200 halves the light. At strength 200
                        // and cosine 1 the level is 100, so a channel of 255 adds 100 and one of
                        // 51 adds 20.
                        for (int c = 0; c < 3; ++c)
                            maps[slot][at + size_t(c)] += level * light.colour[c] / 255.0;
                    }
                }
            // The maps follow one another in style order, three bytes per luxel: a 5 by 5 face
            // with two styles takes 150 bytes from this offset.
            f.lightOffset = int32_t(out.lighting.size());
            for (int k = 0; k < 4; ++k)
                f.styles[k] = k < int(styles.size()) ? uint8_t(styles[size_t(k)]) : uint8_t(255);
            for (const std::vector<double>& m : maps)
                for (double c : m)
                    out.lighting.push_back(uint8_t(std::clamp(c, 0.0, 255.0)));
        }
        return true;
    }

    // Appends one hull's clip nodes; returns its root.
    int32_t EmitClipHull(const CellGrid& hull) {
        BoxTree t = BoxTree::Build(hull);
        // The three hulls share one clip node list, so a tree's own indices are shifted by its
        // start: with base 40, child 3 becomes 43.
        const int32_t base = int32_t(out.clipNodes.size());
        auto child = [&](int32_t code) -> int16_t {
            if (code >= 0)
                return int16_t(base + code);
            return int16_t(code == BoxTree::Solid ? -2 : -1);
        };
        for (const BoxTree::Node& n : t.nodes) {
            BspClipNode c{};
            // Takes the coordinate from the eroded grid, whose boundaries are not those that Coord
            // reads.
            c.plane = Plane(n.axis, hull.axis[n.axis][size_t(n.split)]);
            c.children[0] = child(n.children[0]);
            c.children[1] = child(n.children[1]);
            out.clipNodes.push_back(c);
        }
        if (t.root < 0) {
            // Nothing fits this hull anywhere: one node with solid on both sides.
            out.clipNodes.push_back(BspClipNode{Plane(0, 0), {-2, -2}});
            return base;
        }
        return base + t.root;
    }

    void EmitTextures() {
        for (const TextureDef& t : map.textures) {
            BspTexture tex{};
            // The record starts zeroed and at most 15 bytes are copied, so the name stays
            // terminated.
            std::strncpy(tex.name, t.name.c_str(), 15);
            tex.width = uint32_t(t.width);
            tex.height = uint32_t(t.height);
            out.textures.push_back(tex);
        }
    }

    void EmitEntities() {
        // Holds numeric fields only. Texts of free length, such as the message and group, are
        // appended to the string directly.
        char line[256];
        std::string& e = out.entities;
        e = "{\n\"classname\" \"worldspawn\"\n\"wad\" \"" + map.wad + "\"\n";
        if (!map.message.empty())
            e += "\"message\" \"" + map.message + "\"\n";
        e += "}\n";
        if (map.hasStart) {
            std::snprintf(line, sizeof line,
                          "{\n\"classname\" \"info_player_start\"\n\"origin\" \"%g %g %g\"\n"
                          "\"angle\" \"%d\"\n}\n",
                          map.start[0], map.start[1], map.start[2], map.startAngle);
            e += line;
        }
        for (const Light& l : map.lights) {
            // Light origins are rounded to whole units here, while LightFaces used the exact ones.
            // The closing brace waits until the optional group has been added.
            std::snprintf(line, sizeof line,
                          "{\n\"classname\" \"light\"\n\"origin\" \"%d %d %d\"\n"
                          "\"_light\" \"%d %d %d %d\"\n\"style\" \"%d\"\n",
                          int(std::lround(l.origin[0])), int(std::lround(l.origin[1])),
                          int(std::lround(l.origin[2])), l.colour[0], l.colour[1], l.colour[2],
                          l.colour[3], l.style);
            e += line;
            if (!l.group.empty())
                e += "\"targetname\" \"" + l.group + "\"\n";
            e += "}\n";
        }
    }

    // Must run after the leaves, faces and hulls are complete, as it copies their counts and
    // roots.
    void EmitModel() {
        BspModel m{};
        for (int k = 0; k < 3; ++k) {
            m.mins[k] = openMins[k];
            m.maxs[k] = openMaxs[k];
        }
        m.headNodes[0] = tree.root;
        for (int h = 0; h < 3; ++h)
            m.headNodes[1 + h] = hullRoots[h];
        // The shared solid leaf 0 is not counted.
        m.visLeaves = int32_t(out.leaves.size()) - 1;
        m.firstFace = 0;
        m.faceCount = int32_t(out.faces.size());
        out.models.push_back(m);
    }

    bool CheckLimits(std::string& error) const {
        // Node children and clip node children are signed, which limits those lists and the leaves
        // to 32767; the others are stored unsigned. The narrowing has already happened by now, so
        // a false result means the output is not to be used.
        if (out.nodes.size() > 32767 || out.clipNodes.size() > 32767 || out.leaves.size() > 32767 ||
            out.faces.size() > 65535 || out.vertices.size() / 3 > 65535 ||
            out.edges.size() / 2 > 65535 || out.planes.size() > 65535) {
            error = "the map is too large for the file's 16-bit indices";
            return false;
        }
        return true;
    }
};

} // namespace

// Whatever the output held before is discarded first. On failure it may be partly filled, and
// error says why.
bool CompileMap(const MapDescription& map, BspData& out, std::string& error) {
    out = BspData{};
    Compiler compiler(map, out);
    return compiler.Run(error);
}

} // namespace mkmap
