// The side files of a map (".nlf" neighbours, ".lts" leaf lights, ".lsf" floor materials,
// ".wyp" waypoints): taken when they match the map, computed otherwise. Every count and index
// in a file is checked against the bytes left and against the table it points into; any
// mismatch means the data is computed instead.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "map/ZMapMath.h"
#include "map/ZSideFile.h"
#include "map/ZWorldMap.h"
#include "map/ZWorldSideFiles.h"

namespace {

using ZMapMath::Distance;
using ZMapMath::Dot;
using ZMapMath::Visible;

// Tells whether two boxes share volume. Because the tests use >=, boxes that only touch do not
// count: the spans 0..64 and 64..128 are apart, while 0..64 and 63..128 meet.
bool Overlap(const float* amin, const float* amax, const float* bmin, const float* bmax) {
    for (int k = 0; k < 3; ++k)
        if (amin[k] >= bmax[k] || bmin[k] >= amax[k])
            return false;
    return true;
}

} // namespace

// ---- neighbours -------------------------------------------------------------------------

void ZWorldSideFiles::ReadOrComputeNeighbours() {
    // A failed read leaves map.neighbours as it was, so the flag alone decides whether the lists
    // still have to be computed.
    map.sideFilesUsed.neighbours = ReadNeighbourFile();
    if (!map.sideFilesUsed.neighbours)
        ComputeNeighbours();
}

// Expects the leaf count, the total number of entries, then for each leaf a count and that many
// leaf indices, all 32-bit. The lists are gathered in a local table and swapped in after the last
// check, so a false return never leaves half-read lists in the map.
bool ZWorldSideFiles::ReadNeighbourFile() {
    ZSideFileReader in(map.SideFilePath(".nlf"));
    if (!in.Present())
        return false;
    const int32_t leafCount = int32_t(map.leaves.size());
    if (in.I32() != leafCount)
        return false;
    // Each entry takes four bytes, so a total that the rest of the file cannot hold is refused at
    // once: with 40 bytes left, anything above 10 fails. The count of each list is tested the same
    // way below.
    int32_t total = in.I32();
    if (!in.Ok() || total < 0 || size_t(total) > in.Left() / 4)
        return false;
    std::vector<std::vector<int32_t>> lists(static_cast<size_t>(leafCount));
    // Kept in 64 bits so that the sum of many 32-bit counts cannot wrap round and match the total
    // by accident.
    int64_t seen = 0;
    for (auto& list : lists) {
        int32_t n = in.I32();
        if (!in.Ok() || n < 0 || size_t(n) > in.Left() / 4)
            return false;
        seen += n;
        for (int32_t k = 0; k < n; ++k) {
            int32_t leaf = in.I32();
            if (leaf < 0 || leaf >= leafCount)
                return false;
            list.push_back(leaf);
        }
        // The -1 ends the list for whoever walks it, and is added for a leaf without neighbours
        // too. WriteNeighbourFile counts on it being there.
        list.push_back(-1);
    }
    if (!in.Ok() || seen != total)
        return false;
    map.neighbours.swap(lists);
    return true;
}

// Lists for each leaf the leaves that its visibility row marks and whose boxes reach into its own
// box grown by 64 units on each side. A leaf spanning x 0..100 grows to -64..164, so a leaf
// starting at x = 163 can be a neighbour and one starting at 164 cannot.
void ZWorldSideFiles::ComputeNeighbours() {
    const int32_t leafCount = int32_t(map.leaves.size());
    map.neighbours.assign(size_t(leafCount), {});
    std::vector<uint8_t> bits;
    for (int32_t i = 0; i < leafCount; ++i) {
        const ZMapLeaf& l = map.leaves[size_t(i)];
        float gmin[3], gmax[3];
        for (int k = 0; k < 3; ++k) {
            gmin[k] = l.mins[k] - 64;
            gmax[k] = l.maxs[k] + 64;
        }
        auto& list = map.neighbours[size_t(i)];
        map.DecodeVisibility(i, bits);
        // Starts at 1 because leaf 0 is the solid outside. Leaf i itself is not skipped, so it
        // appears in its own list when its visibility row marks it.
        for (int32_t k = 1; k < leafCount; ++k) {
            if (!Visible(bits, k))
                continue;
            const ZMapLeaf& o = map.leaves[size_t(k)];
            if (Overlap(gmin, gmax, o.mins, o.maxs))
                list.push_back(k);
        }
        list.push_back(-1);
    }
}

// Writes the layout that ReadNeighbourFile expects. The total precedes the lists, hence the extra
// pass, and the closing -1 of each list is neither counted nor written, so every list must have
// one.
bool ZWorldSideFiles::WriteNeighbourFile(const std::string& file) const {
    ZSideFileWriter out;
    out.Put<int32_t>(int32_t(map.leaves.size()));
    int32_t total = 0;
    for (const auto& list : map.neighbours)
        total += int32_t(list.size()) - 1;
    out.Put<int32_t>(total);
    for (const auto& list : map.neighbours) {
        out.Put<int32_t>(int32_t(list.size()) - 1);
        // Written as k + 1 < size because size() - 1 is unsigned and would wrap to a huge number
        // for an empty list.
        for (size_t k = 0; k + 1 < list.size(); ++k)
            out.Put<int32_t>(list[k]);
    }
    return out.Save(file);
}

// ---- leaf lights ------------------------------------------------------------------------

void ZWorldSideFiles::ReadOrComputeLeafLights() {
    map.sideFilesUsed.lights = ReadLightFile();
    if (!map.sideFilesUsed.lights)
        ComputeLeafLights();
}

bool ZWorldSideFiles::ReadLightFile() {
    ZSideFileReader in(map.SideFilePath(".lts"));
    if (!in.Present())
        return false;
    if (in.I32() != int32_t(map.leaves.size()))
        return false;
    std::vector<ZWorldMap::LeafLightEntry> entries(map.leaves.size() * 4);
    for (ZWorldMap::LeafLightEntry& e : entries) {
        e = ZWorldMap::LeafLightEntry{};
        uint8_t style = in.U8();
        // A set top bit marks an unused slot, which takes up this one byte only; the entry keeps
        // its defaults and the next byte belongs to the next entry.
        if (style & 0x80)
            continue;
        e.style = style;
        for (float& p : e.position)
            p = in.F32();
        e.light = in.I32();
        for (int32_t& c : e.colour)
            c = in.I32();
        if (!in.Ok() || e.light < 0 || e.light >= int32_t(map.lights.size()))
            return false;
        for (int32_t c : e.colour)
            if (c < 0 || c > 255)
                return false;
    }
    if (!in.Ok())
        return false;
    map.leafLights.swap(entries);
    return true;
}

// Sums up, for each leaf but the solid leaf 0, the lights that its centre can see, grouped by
// light style, and keeps the four strongest styles. A light counts when its leaf is marked visible
// and a ray from the centre reaches it unblocked.
void ZWorldSideFiles::ComputeLeafLights() {
    const int32_t leafCount = int32_t(map.leaves.size());
    map.leafLights.assign(size_t(leafCount) * 4, ZWorldMap::LeafLightEntry{});
    // Running sum for one light style in one leaf; style 255 marks a free slot. The strength is
    // that of the strongest single light, not of the sum, and it decides which styles are kept.
    struct Accumulator {
        uint8_t style = 255;
        int32_t count = 0;
        int32_t sums[3] = {0, 0, 0};
        int32_t strongest = -1;
        int64_t strength = 0;
    };
    std::vector<uint8_t> bits;
    for (int32_t i = 1; i < leafCount; ++i) {
        const ZMapLeaf& leaf = map.leaves[size_t(i)];
        map.DecodeVisibility(i, bits);
        Accumulator acc[8];
        for (int32_t li = 0; li < int32_t(map.lights.size()); ++li) {
            const ZMapLight& light = map.lights[size_t(li)];
            if (!Visible(bits, light.leaf))
                continue;
            float d[3] = {light.position[0] - leaf.centre[0], light.position[1] - leaf.centre[1],
                          light.position[2] - leaf.centre[2]};
            // The exact comparison is sound: a ray that meets nothing returns the upper limit it
            // was given, 1.0, without any arithmetic on it.
            if (map.TraceRay(leaf.centre, d) != 1.0f)
                continue;
            // The lower limit of 1 avoids dividing by zero for a light at the centre itself.
            float distance = std::max(1.0f, Distance(light.position, leaf.centre));
            float intensity = light.colour[3];
            int32_t contribution[3];
            int64_t strength = 0;
            for (int k = 0; k < 3; ++k) {
                // Falls off with distance, not its square. A channel of 255 with intensity 200 at
                // distance 100 gives 200 x 2.55 x 0.25 = 127.5, rounded down to 127.
                contribution[k] =
                    int32_t(std::floor(intensity * (light.colour[k] / distance) * 0.25f));
                strength += int64_t(contribution[k]) * contribution[k];
            }
            Accumulator* slot = nullptr;
            // Slots fill from the front, so one already holding this style is met before the first
            // free one. Once eight styles are in use, lights of a further style are dropped for
            // this leaf.
            for (Accumulator& a : acc)
                if (a.style == 255 || a.style == light.style) {
                    slot = &a;
                    break;
                }
            if (!slot)
                continue;
            for (int k = 0; k < 3; ++k)
                slot->sums[k] += contribution[k];
            slot->count += 1;
            slot->style = light.style;
            // On equal strength the earlier light stays, so the result depends on the order of
            // map.lights.
            if (slot->strongest < 0 || strength > slot->strength) {
                slot->strongest = li;
                slot->strength = strength;
            }
        }
        // Each round takes the strongest remaining style and then resets its accumulator, so the
        // next round finds the next one. With fewer than four styles the remaining entries keep
        // their defaults.
        for (int e = 0; e < 4; ++e) {
            Accumulator* best = nullptr;
            for (Accumulator& a : acc)
                if (a.style != 255 && (!best || a.strength > best->strength))
                    best = &a;
            ZWorldMap::LeafLightEntry& out = map.leafLights[size_t(i) * 4 + size_t(e)];
            if (!best)
                break;
            out.style = best->style;
            const ZMapLight& strongest = map.lights[size_t(best->strongest)];
            std::copy(strongest.position, strongest.position + 3, out.position);
            out.light = best->strongest;
            // Several lights of one style can add up to more than 255; the cap also keeps the
            // value inside the range that ReadLightFile accepts.
            for (int k = 0; k < 3; ++k)
                out.colour[k] = std::min(best->sums[k], 255);
            *best = Accumulator{};
        }
    }
}

// Mirrors ReadLightFile: an unused slot becomes the single byte 0xFF, a used one its style,
// position, light index and colour.
bool ZWorldSideFiles::WriteLightFile(const std::string& file) const {
    ZSideFileWriter out;
    out.Put<int32_t>(int32_t(map.leaves.size()));
    for (const ZWorldMap::LeafLightEntry& e : map.leafLights) {
        if (e.style == 255 || e.light < 0) {
            out.Put<uint8_t>(0xFF);
            continue;
        }
        // The top bit has to be clear here, or the reader would take the entry for an unused slot
        // and lose its place in the file.
        out.Put<uint8_t>(e.style & 0x7F);
        for (float p : e.position)
            out.Put<float>(p);
        out.Put<int32_t>(e.light);
        for (int32_t c : e.colour)
            out.Put<int32_t>(c);
    }
    return out.Save(file);
}

// ---- floor materials --------------------------------------------------------------------

void ZWorldSideFiles::ApplyFloorTable(const char* const* names, const uint8_t* materials,
                                      int32_t count) {
    // With null names or materials the table stays empty and every lookup gives 0. When a name
    // occurs twice, the later material wins.
    std::map<std::string, uint8_t> table;
    for (int32_t i = 0; i < count && names && materials; ++i)
        if (names[i])
            table[names[i]] = materials[i];
    auto lookup = [&](const std::string& name) -> uint8_t {
        auto it = table.find(name);
        return it == table.end() ? 0 : it->second;
    };
    const int32_t leafCount = int32_t(map.leaves.size());

    ZSideFileReader in(map.SideFilePath(".lsf"));
    if (in.Present()) {
        // The file was made for one particular table, so it is taken only if it has the same
        // number of names and each stored material equals what the present table gives for that
        // name.
        bool match = in.I32() == count;
        for (int32_t i = 0; match && i < count; ++i) {
            std::string name = in.Text();
            uint8_t stored = in.U8();
            match = in.Ok() && stored == lookup(name);
        }
        // The byte count is tested before map.leafMaterials is resized, so the loop below has one
        // byte for each leaf.
        if (match && in.I32() == leafCount && in.Ok() && in.Left() >= size_t(leafCount)) {
            map.leafMaterials.resize(size_t(leafCount));
            for (uint8_t& m : map.leafMaterials)
                m = in.U8();
            map.sideFilesUsed.floors = true;
            return;
        }
    }
    map.sideFilesUsed.floors = false;
    map.leafMaterials.assign(size_t(leafCount), 0);
    // Without a matching file, a ray is dropped 2000 units from each leaf's centre, and the leaf
    // takes the material of the face it lands on. Leaves where no face is found keep 0.
    const float down[3] = {0.0f, -2000.0f, 0.0f};
    for (int32_t i = 1; i < leafCount; ++i) {
        const float* c = map.leaves[size_t(i)].centre;
        float plane[4];
        // Hull -1 selects the drawing nodes instead of a clip hull; only they lead to faces. The
        // returned plane is not used, as each face brings its own.
        float f = map.TraceHull(c, down, -1, plane);
        if (f >= 1.0f || map.tracer.HitNode() < 0)
            continue;
        float p[3] = {c[0] + down[0] * f, c[1] + down[1] * f, c[2] + down[2] * f};
        const ZMapNode& node = map.nodes[size_t(map.tracer.HitNode())];
        for (int32_t k = 0; k < node.faceCount; ++k) {
            const ZMapFace& face = map.faces[size_t(node.firstFace + k)];
            if (face.vertexCount < 3)
                continue;
            // The faces of the node need not all contain the hit point, so each face plane is
            // tested with a small tolerance for rounding.
            if (std::fabs(Dot(face.plane, p) + face.plane[3]) >= 0.001f)
                continue;
            bool inside = true;
            for (int32_t v = 0; v < face.vertexCount && inside; ++v) {
                const float* cur =
                    map.vertices[size_t(map.faceVertices[size_t(face.firstVertex + v)].vertex)]
                        .position;
                // The vertex before the first is the last one: with four vertices, v = 0 gives (0
                // + 3) % 4 = 3.
                int32_t pv = (v + face.vertexCount - 1) % face.vertexCount;
                const float* prev =
                    map.vertices[size_t(map.faceVertices[size_t(face.firstVertex + pv)].vertex)]
                        .position;
                float e[3] = {cur[0] - prev[0], cur[1] - prev[1], cur[2] - prev[2]};
                const float* n = face.plane;
                // The normal crossed with the edge gives a direction within the face, which must
                // point inwards for the test to work. For a floor normal (0,1,0) and an edge along
                // (1,0,0) it is (0,0,-1), so points on the smaller-z side pass. The point must
                // pass for each edge; lying on an edge counts as inside.
                float ne[3] = {n[1] * e[2] - n[2] * e[1], n[2] * e[0] - n[0] * e[2],
                               n[0] * e[1] - n[1] * e[0]};
                float rel[3] = {p[0] - cur[0], p[1] - cur[1], p[2] - cur[2]};
                inside = Dot(ne, rel) >= 0;
            }
            if (inside) {
                map.leafMaterials[size_t(i)] = lookup(map.textures[size_t(face.texture)].name);
                break;
            }
        }
    }
}

// Stores the table along with the materials so that ApplyFloorTable can tell whether the file
// still fits. names and materials must hold count entries, and the leaf materials must already
// have been set from the same table.
bool ZWorldSideFiles::WriteFloorFile(const std::string& file, const char* const* names,
                                     const uint8_t* materials, int32_t count) const {
    ZSideFileWriter out;
    out.Put<int32_t>(count);
    for (int32_t i = 0; i < count; ++i) {
        out.Text(names[i]);
        out.Put<uint8_t>(materials[i]);
    }
    out.Put<int32_t>(int32_t(map.leaves.size()));
    for (size_t i = 0; i < map.leaves.size(); ++i)
        out.Put<uint8_t>(map.LeafMaterial(int32_t(i)));
    return out.Save(file);
}

// ---- waypoints --------------------------------------------------------------------------

void ZWorldSideFiles::SetWaypoints(const float* positions, int32_t count, int32_t flags) {
    // Cleared first, so a refused call leaves the map without paths rather than with the old ones.
    map.paths.Clear();
    map.sideFilesUsed.waypoints = false;
    // Links and leaf slots hold waypoint numbers as 16-bit signed values, which sets the upper
    // limit.
    if (!positions || count <= 0 || count > 32767)
        return;
    // Bit 0 of flags permits the use of the file; without it, or when the file does not match, the
    // graph is computed.
    if ((flags & 1) &&
        map.paths.Read(map.SideFilePath(".wyp"), positions, count, int32_t(map.leaves.size()))) {
        map.sideFilesUsed.waypoints = true;
        return;
    }
    map.paths.Compute(map, map.tracer, positions, count);
}

bool ZWorldSideFiles::WriteWaypointFile(const std::string& file) const {
    return map.paths.Write(file, int32_t(map.leaves.size()));
}
