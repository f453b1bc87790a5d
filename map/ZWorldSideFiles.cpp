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

#include "foundation/ZByteReader.h"
#include "foundation/ZFile.h"
#include "map/ZWorldMap.h"
#include "platform/ZReplaceFile.h"

namespace {

float Dot(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float Distance(const float* a, const float* b) {
    float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(Dot(d, d));
}

// A whole side file in memory, read through a bounded reader. After the first read that does
// not fit every read gives zero, so a count read after a failure is never used.
class SideReader {
  public:
    explicit SideReader(const std::string& path) {
        std::unique_ptr<ZFile> f(ZOpenFile(path.c_str(), 131072));
        if (!f)
            return;
        f->Seek(0, 2);
        int32_t size = f->Tell();
        f->Seek(0, 0);
        if (size <= 0)
            return;
        bytes.resize(size_t(size));
        if (f->Read(bytes.data(), size) != size)
            bytes.clear();
        present = !bytes.empty();
        reader = ZByteReader(bytes.data(), bytes.size());
    }
    bool Present() const { return present; }
    bool Ok() const { return reader.Ok(); }
    bool AtEnd() const { return reader.Remaining() == 0; }
    size_t Left() const { return reader.Remaining(); }

    int32_t I32() { return reader.Ok() ? reader.I32() : 0; }
    int16_t I16() { return reader.Ok() ? reader.I16() : 0; }
    float F32() { return reader.Ok() ? reader.F32() : 0.0f; }
    uint8_t U8() { return reader.Ok() ? reader.U8() : 0; }
    // A NUL-terminated text inside the file.
    std::string Text() {
        if (!reader.Ok())
            return {};
        std::span<const uint8_t> rest = reader.Bytes().subspan(reader.Position());
        const void* nul = std::memchr(rest.data(), 0, rest.size());
        if (!nul) {
            reader.Skip(rest.size() + 1); // fails
            return {};
        }
        size_t length = size_t(static_cast<const uint8_t*>(nul) - rest.data());
        std::string s(reinterpret_cast<const char*>(rest.data()), length);
        reader.Skip(length + 1);
        return s;
    }

  private:
    std::vector<uint8_t> bytes;
    ZByteReader reader;
    bool present = false;
};

class SideWriter {
  public:
    template <typename T> void Put(T v) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        bytes.insert(bytes.end(), p, p + sizeof(T));
    }
    void Text(const char* s) { bytes.insert(bytes.end(), s, s + std::strlen(s) + 1); }
    // The whole file or nothing.
    bool Save(const std::string& path) const {
        return ZReplaceFile(path, bytes.data(), bytes.size());
    }

  private:
    std::vector<uint8_t> bytes;
};

bool Overlap(const float* amin, const float* amax, const float* bmin, const float* bmax) {
    for (int k = 0; k < 3; ++k)
        if (amin[k] >= bmax[k] || bmin[k] >= amax[k])
            return false;
    return true;
}

bool Visible(const std::vector<uint8_t>& bits, int32_t leaf) {
    return leaf >= 0 && size_t(leaf / 8) < bits.size() &&
           (bits[size_t(leaf / 8)] >> (leaf % 8)) & 1;
}

} // namespace

std::string ZWorldMap::SideFilePath(const char* extension) const {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + extension;
    return path.substr(0, dot) + extension;
}

uint8_t ZWorldMap::LeafMaterial(int32_t leaf) const {
    return leaf >= 0 && size_t(leaf) < leafMaterials.size() ? leafMaterials[size_t(leaf)] : 0;
}

// ---- neighbours -------------------------------------------------------------------------

void ZWorldMap::ReadOrComputeNeighbours() {
    sideFilesUsed.neighbours = ReadNeighbourFile();
    if (!sideFilesUsed.neighbours)
        ComputeNeighbours();
}

bool ZWorldMap::ReadNeighbourFile() {
    SideReader in(SideFilePath(".nlf"));
    if (!in.Present())
        return false;
    const int32_t leafCount = int32_t(leaves.size());
    if (in.I32() != leafCount)
        return false;
    int32_t total = in.I32();
    if (!in.Ok() || total < 0 || size_t(total) > in.Left() / 4)
        return false;
    std::vector<std::vector<int32_t>> lists(static_cast<size_t>(leafCount));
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
        list.push_back(-1);
    }
    if (!in.Ok() || seen != total)
        return false;
    neighbours.swap(lists);
    return true;
}

void ZWorldMap::ComputeNeighbours() {
    const int32_t leafCount = int32_t(leaves.size());
    neighbours.assign(size_t(leafCount), {});
    std::vector<uint8_t> bits;
    for (int32_t i = 0; i < leafCount; ++i) {
        const ZMapLeaf& l = leaves[size_t(i)];
        float gmin[3], gmax[3];
        for (int k = 0; k < 3; ++k) {
            gmin[k] = l.mins[k] - 64;
            gmax[k] = l.maxs[k] + 64;
        }
        auto& list = neighbours[size_t(i)];
        DecodeVisibility(i, bits);
        for (int32_t k = 1; k < leafCount; ++k) {
            if (!Visible(bits, k))
                continue;
            const ZMapLeaf& o = leaves[size_t(k)];
            if (Overlap(gmin, gmax, o.mins, o.maxs))
                list.push_back(k);
        }
        list.push_back(-1);
    }
}

bool ZWorldMap::WriteNeighbourFile(const std::string& file) const {
    SideWriter out;
    out.Put<int32_t>(int32_t(leaves.size()));
    int32_t total = 0;
    for (const auto& list : neighbours)
        total += int32_t(list.size()) - 1;
    out.Put<int32_t>(total);
    for (const auto& list : neighbours) {
        out.Put<int32_t>(int32_t(list.size()) - 1);
        for (size_t k = 0; k + 1 < list.size(); ++k)
            out.Put<int32_t>(list[k]);
    }
    return out.Save(file);
}

// ---- leaf lights ------------------------------------------------------------------------

void ZWorldMap::ReadOrComputeLeafLights() {
    sideFilesUsed.lights = ReadLightFile();
    if (!sideFilesUsed.lights)
        ComputeLeafLights();
}

bool ZWorldMap::ReadLightFile() {
    SideReader in(SideFilePath(".lts"));
    if (!in.Present())
        return false;
    if (in.I32() != int32_t(leaves.size()))
        return false;
    std::vector<LeafLightEntry> entries(leaves.size() * 4);
    for (LeafLightEntry& e : entries) {
        e = LeafLightEntry{};
        uint8_t style = in.U8();
        if (style & 0x80)
            continue;
        e.style = style;
        for (float& p : e.position)
            p = in.F32();
        e.light = in.I32();
        for (int32_t& c : e.colour)
            c = in.I32();
        if (!in.Ok() || e.light < 0 || e.light >= int32_t(lights.size()))
            return false;
        for (int32_t c : e.colour)
            if (c < 0 || c > 255)
                return false;
    }
    if (!in.Ok())
        return false;
    leafLights.swap(entries);
    return true;
}

void ZWorldMap::ComputeLeafLights() {
    const int32_t leafCount = int32_t(leaves.size());
    leafLights.assign(size_t(leafCount) * 4, LeafLightEntry{});
    struct Accumulator {
        uint8_t style = 255;
        int32_t count = 0;
        int32_t sums[3] = {0, 0, 0};
        int32_t strongest = -1;
        int64_t strength = 0;
    };
    std::vector<uint8_t> bits;
    for (int32_t i = 1; i < leafCount; ++i) {
        const ZMapLeaf& leaf = leaves[size_t(i)];
        DecodeVisibility(i, bits);
        Accumulator acc[8];
        for (int32_t li = 0; li < int32_t(lights.size()); ++li) {
            const ZMapLight& light = lights[size_t(li)];
            if (!Visible(bits, light.leaf))
                continue;
            float d[3] = {light.position[0] - leaf.centre[0], light.position[1] - leaf.centre[1],
                          light.position[2] - leaf.centre[2]};
            if (TraceRay(leaf.centre, d) != 1.0f)
                continue;
            float distance = std::max(1.0f, Distance(light.position, leaf.centre));
            float intensity = light.colour[3];
            int32_t contribution[3];
            int64_t strength = 0;
            for (int k = 0; k < 3; ++k) {
                contribution[k] =
                    int32_t(std::floor(intensity * (light.colour[k] / distance) * 0.25f));
                strength += int64_t(contribution[k]) * contribution[k];
            }
            Accumulator* slot = nullptr;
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
            if (slot->strongest < 0 || strength > slot->strength) {
                slot->strongest = li;
                slot->strength = strength;
            }
        }
        for (int e = 0; e < 4; ++e) {
            Accumulator* best = nullptr;
            for (Accumulator& a : acc)
                if (a.style != 255 && (!best || a.strength > best->strength))
                    best = &a;
            LeafLightEntry& out = leafLights[size_t(i) * 4 + size_t(e)];
            if (!best)
                break;
            out.style = best->style;
            const ZMapLight& strongest = lights[size_t(best->strongest)];
            std::copy(strongest.position, strongest.position + 3, out.position);
            out.light = best->strongest;
            for (int k = 0; k < 3; ++k)
                out.colour[k] = std::min(best->sums[k], 255);
            *best = Accumulator{};
        }
    }
}

bool ZWorldMap::WriteLightFile(const std::string& file) const {
    SideWriter out;
    out.Put<int32_t>(int32_t(leaves.size()));
    for (const LeafLightEntry& e : leafLights) {
        if (e.style == 255 || e.light < 0) {
            out.Put<uint8_t>(0xFF);
            continue;
        }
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

void ZWorldMap::ApplyFloorTable(const char* const* names, const uint8_t* materials, int32_t count) {
    std::map<std::string, uint8_t> table;
    for (int32_t i = 0; i < count && names && materials; ++i)
        if (names[i])
            table[names[i]] = materials[i];
    auto lookup = [&](const std::string& name) -> uint8_t {
        auto it = table.find(name);
        return it == table.end() ? 0 : it->second;
    };
    const int32_t leafCount = int32_t(leaves.size());

    SideReader in(SideFilePath(".lsf"));
    if (in.Present()) {
        bool match = in.I32() == count;
        for (int32_t i = 0; match && i < count; ++i) {
            std::string name = in.Text();
            uint8_t stored = in.U8();
            match = in.Ok() && stored == lookup(name);
        }
        if (match && in.I32() == leafCount && in.Ok() && in.Left() >= size_t(leafCount)) {
            leafMaterials.resize(size_t(leafCount));
            for (uint8_t& m : leafMaterials)
                m = in.U8();
            sideFilesUsed.floors = true;
            return;
        }
    }
    sideFilesUsed.floors = false;
    leafMaterials.assign(size_t(leafCount), 0);
    const float down[3] = {0.0f, -2000.0f, 0.0f};
    for (int32_t i = 1; i < leafCount; ++i) {
        const float* c = leaves[size_t(i)].centre;
        float plane[4];
        float f = TraceHull(c, down, -1, plane);
        if (f >= 1.0f || hitNode < 0)
            continue;
        float p[3] = {c[0] + down[0] * f, c[1] + down[1] * f, c[2] + down[2] * f};
        const ZMapNode& node = nodes[size_t(hitNode)];
        for (int32_t k = 0; k < node.faceCount; ++k) {
            const ZMapFace& face = faces[size_t(node.firstFace + k)];
            if (face.vertexCount < 3)
                continue;
            if (std::fabs(Dot(face.plane, p) + face.plane[3]) >= 0.001f)
                continue;
            bool inside = true;
            for (int32_t v = 0; v < face.vertexCount && inside; ++v) {
                const float* cur =
                    vertices[size_t(faceVertices[size_t(face.firstVertex + v)].vertex)].position;
                int32_t pv = (v + face.vertexCount - 1) % face.vertexCount;
                const float* prev =
                    vertices[size_t(faceVertices[size_t(face.firstVertex + pv)].vertex)].position;
                float e[3] = {cur[0] - prev[0], cur[1] - prev[1], cur[2] - prev[2]};
                const float* n = face.plane;
                float ne[3] = {n[1] * e[2] - n[2] * e[1], n[2] * e[0] - n[0] * e[2],
                               n[0] * e[1] - n[1] * e[0]};
                float rel[3] = {p[0] - cur[0], p[1] - cur[1], p[2] - cur[2]};
                inside = Dot(ne, rel) >= 0;
            }
            if (inside) {
                leafMaterials[size_t(i)] = lookup(textures[size_t(face.texture)].name);
                break;
            }
        }
    }
}

bool ZWorldMap::WriteFloorFile(const std::string& file, const char* const* names,
                               const uint8_t* materials, int32_t count) const {
    SideWriter out;
    out.Put<int32_t>(count);
    for (int32_t i = 0; i < count; ++i) {
        out.Text(names[i]);
        out.Put<uint8_t>(materials[i]);
    }
    out.Put<int32_t>(int32_t(leaves.size()));
    for (size_t i = 0; i < leaves.size(); ++i)
        out.Put<uint8_t>(LeafMaterial(int32_t(i)));
    return out.Save(file);
}

// ---- waypoints --------------------------------------------------------------------------

void ZWorldMap::SetWaypoints(const float* positions, int32_t count, int32_t flags) {
    waypoints.clear();
    waypointLinks.clear();
    leafWaypoints.clear();
    sideFilesUsed.waypoints = false;
    if (!positions || count <= 0 || count > 32767)
        return;
    const int32_t leafCount = int32_t(leaves.size());
    const size_t slots = size_t(leafCount) * LeafWaypointSlots;

    if (flags & 1) {
        SideReader in(SideFilePath(".wyp"));
        bool match = in.Present() && in.I32() == count;
        for (int32_t i = 0; match && i < count * 3; ++i)
            match = in.F32() == positions[i] && in.Ok();
        if (match)
            match = in.I32() == leafCount;
        int32_t linkCount = match ? in.I32() : 0;
        match = match && in.Ok() && linkCount >= 0 && size_t(linkCount) <= in.Left() / 6;
        std::vector<WaypointLink> links;
        for (int32_t i = 0; match && i < linkCount; ++i) {
            WaypointLink l{in.I16(), in.F32()};
            match = in.Ok() && l.target >= 0 && l.target < count;
            links.push_back(l);
        }
        std::vector<Waypoint> points;
        for (int32_t i = 0; match && i < count; ++i) {
            Waypoint w{};
            std::copy(positions + 3 * i, positions + 3 * i + 3, w.position);
            w.firstLink = in.I32();
            w.linkCount = in.I16();
            match = in.Ok() && w.firstLink >= 0 && w.linkCount >= 0 &&
                    int64_t(w.firstLink) + w.linkCount <= linkCount;
            points.push_back(w);
        }
        std::vector<int16_t> table;
        for (size_t i = 0; match && i < slots; ++i) {
            int16_t w = in.I16();
            match = in.Ok() && w >= -1 && w < count;
            table.push_back(w);
        }
        if (match) {
            waypoints.swap(points);
            waypointLinks.swap(links);
            leafWaypoints.swap(table);
            sideFilesUsed.waypoints = true;
            return;
        }
    }

    // 1. The waypoints each leaf can see.
    leafWaypoints.assign(slots, -1);
    std::vector<uint8_t> bits;
    for (int32_t i = 0; i < count; ++i) {
        const float* p = positions + 3 * i;
        int32_t leaf = GetLeaf(p);
        if (leaf < 0)
            continue;
        DecodeVisibility(leaf, bits);
        for (int32_t k = 1; k < leafCount; ++k) {
            if (!Visible(bits, k))
                continue;
            const float* centre = leaves[size_t(k)].centre;
            float d[3] = {centre[0] - p[0], centre[1] - p[1], centre[2] - p[2]};
            if (TraceRay(p, d) != 1.0f)
                continue;
            int16_t* table = &leafWaypoints[size_t(k) * LeafWaypointSlots];
            int32_t slot = -1;
            for (int32_t s = 0; s < LeafWaypointSlots && slot < 0; ++s)
                if (table[s] < 0)
                    slot = s;
            if (slot < 0) {
                float farthest = -1.0f;
                for (int32_t s = 0; s < LeafWaypointSlots; ++s) {
                    float dist = Distance(positions + 3 * table[s], centre);
                    if (dist > farthest) {
                        farthest = dist;
                        slot = s;
                    }
                }
            }
            table[slot] = int16_t(i);
        }
    }

    // 2. Links between every pair in clear sight of each other.
    std::vector<std::vector<WaypointLink>> lists(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        for (int32_t j = i + 1; j < count; ++j) {
            const float* a = positions + 3 * i;
            const float* b = positions + 3 * j;
            if (!IsClear(a, b))
                continue;
            float cost = Distance(a, b);
            lists[size_t(i)].push_back(WaypointLink{int16_t(j), cost});
            lists[size_t(j)].push_back(WaypointLink{int16_t(i), cost});
        }

    // 3. A link goes when a detour through a third waypoint is hardly longer.
    auto costTo = [&](int32_t from, int32_t to) -> float {
        for (const WaypointLink& l : lists[size_t(from)])
            if (l.target == to)
                return l.cost;
        return -1.0f;
    };
    auto unlink = [&](int32_t from, int32_t to) {
        auto& list = lists[size_t(from)];
        for (size_t k = 0; k < list.size(); ++k)
            if (list[k].target == to) {
                list[k] = list.back();
                list.pop_back();
                return;
            }
    };
    for (int32_t i = 0; i < count; ++i) {
        bool again = true;
        while (again) {
            again = false;
            for (size_t k = 0; k < lists[size_t(i)].size() && !again; ++k) {
                WaypointLink link = lists[size_t(i)][k];
                int32_t d = link.target;
                for (const WaypointLink& onward : lists[size_t(d)]) {
                    int32_t h = onward.target;
                    if (h == i)
                        continue;
                    float back = costTo(h, i);
                    if (back >= 0.0f && 0.8f * (onward.cost + back) <= link.cost) {
                        unlink(i, d);
                        unlink(d, i);
                        again = true;
                        break;
                    }
                }
            }
        }
    }
    waypoints.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        Waypoint& w = waypoints[size_t(i)];
        std::copy(positions + 3 * i, positions + 3 * i + 3, w.position);
        w.firstLink = int32_t(waypointLinks.size());
        w.linkCount = int16_t(lists[size_t(i)].size());
        waypointLinks.insert(waypointLinks.end(), lists[size_t(i)].begin(), lists[size_t(i)].end());
    }
}

bool ZWorldMap::WriteWaypointFile(const std::string& file) const {
    SideWriter out;
    out.Put<int32_t>(int32_t(waypoints.size()));
    for (const Waypoint& w : waypoints)
        for (float p : w.position)
            out.Put<float>(p);
    out.Put<int32_t>(int32_t(leaves.size()));
    out.Put<int32_t>(int32_t(waypointLinks.size()));
    for (const WaypointLink& l : waypointLinks) {
        out.Put<int16_t>(l.target);
        out.Put<float>(l.cost);
    }
    for (const Waypoint& w : waypoints) {
        out.Put<int32_t>(w.firstLink);
        out.Put<int16_t>(w.linkCount);
    }
    for (int16_t w : leafWaypoints)
        out.Put<int16_t>(w);
    return out.Save(file);
}
