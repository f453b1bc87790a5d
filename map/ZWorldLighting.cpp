// The lighting of a world map: light groups composing light-map styles, dynamic lights, gamma
// and the light at a point for models.
#include "map/ZWorldLighting.h"

#include <algorithm>
#include <cmath>

#include "devices/ZVideoDevice.h"
#include "map/ZLightmapAllocator.h"
#include "map/ZLightmapBlocks.h"
#include "map/ZMapMath.h"
#include "map/ZWorldMap.h"
#include "render/ZBitmap.h"
#include "render/ZRenderer.h"

namespace {

using ZMapMath::Dot;

// Clamping comes before shifting, so that no component spills into its neighbour: (300, 16, -5)
// gives 0xFF1000.
uint32_t Rgb(int32_t r, int32_t g, int32_t b) {
    return uint32_t(std::clamp(r, 0, 255)) << 16 | uint32_t(std::clamp(g, 0, 255)) << 8 |
           uint32_t(std::clamp(b, 0, 255));
}

} // namespace

ZWorldLighting::ZWorldLighting(ZWorldMap& map) : map(map) {}
// Defaulted here, where ZLightmapBlocks is a complete type and can be deleted by its owner.
ZWorldLighting::~ZWorldLighting() = default;

// Needs the map's leaves, pages and face lights in place, since the tables are sized by them. It
// must run before any face is composed, because ComposeFace() uses blocks unchecked. The new block
// store makes old block numbers meaningless, so each face's block goes back to -1.
void ZWorldLighting::Prepare() {
    leafLighting.assign(map.leaves.size(), LeafLighting{});
    pageChanged.assign(map.pages.size(), 0);
    blocks = std::make_unique<ZLightmapBlocks>(map.renderer);
    // The black block stands in for faces whose every style is switched off.
    blackBlock = blocks->Allocate(3);
    for (ZMapFaceLight& l : map.faceLights) {
        l.currentHandle = l.pageHandle;
        l.currentU = l.pageU;
        l.currentV = l.pageV;
        l.activeStyles = 0;
        l.block = -1;
    }
}

// Only the first light of each group is looked at; its changed flag is used up here and its state
// is passed to the whole style.
void ZWorldLighting::ApplyLightGroups() {
    for (int32_t first : map.groups.FirstLights()) {
        ZMapLight& light = map.lights[size_t(first)];
        if (!light.changed)
            continue;
        light.changed = 0;
        ApplyStyle(light.style, light.on != 0);
    }
    // Uploading waits until every changed style is applied, so a page touched by several of them
    // is sent once.
    if (blocks)
        blocks->Upload();
    if (map.renderer)
        for (size_t p = 0; p < map.pages.size(); ++p)
            if (pageChanged[p] && map.pageHandles[p]) {
                map.renderer->ReloadTexture(map.pageHandles[p], map.pages[p]);
                pageChanged[p] = 0;
            }
}

// Switches a style in three places that must agree: the active bits of the faces, the on state of
// all lights of the style, and the cached leaf lighting, which is only marked dirty here.
void ZWorldLighting::ApplyStyle(uint8_t style, bool on) {
    for (int32_t i = 0; i < int32_t(map.faces.size()); ++i) {
        ZMapFaceLight& l = map.faceLights[size_t(i)];
        if (l.page < 0)
            continue;
        bool touched = false;
        // Bit k of activeStyles belongs to styles[k]. With styles {0, 5, 255, 255} and
        // activeStyles 1, turning style 5 on gives 3, and turning it off gives 1 again.
        for (int k = 0; k < 4; ++k) {
            if (l.styles[k] != style)
                continue;
            touched = true;
            if (on)
                l.activeStyles = uint8_t(l.activeStyles | (1u << k));
            else
                l.activeStyles = uint8_t(l.activeStyles & ~(1u << k));
        }
        // Composing waits until all four entries are done, so the face is built once from its
        // final bits.
        if (touched)
            ComposeFace(i);
    }
    for (ZMapLight& light : map.lights)
        if (light.style == style)
            light.on = on ? 1 : 0;
    // Leaves lit by lights of this style recompute their lighting on next use.
    for (size_t leaf = 0; leaf < map.leaves.size() && leaf * 4 + 3 < map.leafLights.size(); ++leaf)
        for (int e = 0; e < 4; ++e)
            if (map.leafLights[leaf * 4 + size_t(e)].style == style)
                leafLighting[leaf].dirty = true;
}

// Chooses what a face shows from its active styles: one is shown straight from the load-time page,
// none gives the shared black block, and several are added up in a block of the face's own. Any
// dynamic light on the face is lost, which is how UpdateDynamicLights() takes it off again.
void ZWorldLighting::ComposeFace(int32_t index) {
    ZMapFaceLight& l = map.faceLights[size_t(index)];
    // The old block goes back first, so that the allocation below can use it again and the
    // branches that need no block leave -1 behind.
    if (l.block >= 0) {
        blocks->Free(l.block);
        l.block = -1;
    }
    int active[4];
    int count = 0;
    int slot = 0;
    for (int k = 0; k < 4; ++k) {
        if (l.styles[k] == 255)
            continue;
        // The bit follows the style entry but the slot counts used entries only: styles {0, 255,
        // 5, 255} with just bit 2 set give active[0] = 1.
        if (l.activeStyles & (1u << k))
            active[count++] = slot;
        ++slot; // the k-th used style sits at x + slot x width in the load-time page
    }
    const ZBitmap* source = map.pages[size_t(l.page)];
    if (count == 1) {
        l.currentHandle = l.pageHandle;
        // The maps of a face lie side by side in the same rows, so only U moves: pageX 32, width
        // 10 and slot 1 start at luxel 42.
        l.currentU = float(l.pageX + active[0] * l.width) / ZLightmapAllocator::PageWidth;
        l.currentV = l.pageV;
    } else if (count == 0 || !source) {
        // The black block is shared, so l.block stays -1; otherwise the next call would free it
        // for every face using it.
        const ZLightmapBlocks::Block& b = blocks->Get(blackBlock);
        l.currentHandle = blocks->Handle(b.page);
        l.currentU = float(b.x) / ZLightmapBlocks::PageWidth;
        l.currentV = float(b.y) / ZLightmapBlocks::PageHeight;
    } else {
        l.block = blocks->Allocate(l.sizeClass);
        if (l.block < 0) {
            // No room left: show the first active style alone.
            l.currentHandle = l.pageHandle;
            l.currentU = float(l.pageX + active[0] * l.width) / ZLightmapAllocator::PageWidth;
            l.currentV = l.pageV;
        } else {
            const ZLightmapBlocks::Block& b = blocks->Get(l.block);
            ZBitmap* page = blocks->Page(b.page);
            for (int32_t y = 0; y < l.height; ++y)
                for (int32_t x = 0; x < l.width; ++x) {
                    // Up to four styles can add up to 1020, so the sum is kept in 32 bits and
                    // limited once at the end: 200 + 100 is stored as 255.
                    int32_t sum[3] = {0, 0, 0};
                    for (int a = 0; a < count; ++a) {
                        const uint8_t* p =
                            source->Row(l.pageY + y) + 3 * (l.pageX + active[a] * l.width + x);
                        for (int c = 0; c < 3; ++c)
                            sum[c] += p[c];
                    }
                    uint8_t* d = page->Row(b.y + y) + 3 * (b.x + x);
                    for (int c = 0; c < 3; ++c)
                        d[c] = uint8_t(std::min(sum[c], 255));
                }
            blocks->MarkChanged(b.page);
            l.currentHandle = blocks->Handle(b.page);
            l.currentU = float(b.x) / ZLightmapBlocks::PageWidth;
            l.currentV = float(b.y) / ZLightmapBlocks::PageHeight;
        }
    }
    // The draw flags carry only the low six bits of the handle. Other draw modes, and faces with
    // bit 23 set, keep their flags as they are.
    ZMapFace& f = map.faces[size_t(index)];
    if ((map.drawMode == 0 || map.drawMode == 2) && !(f.drawFlags & (1u << 23)))
        f.drawFlags = (f.drawFlags & ~ZDraw::LightMapMask) |
                      ((uint32_t(l.currentHandle) & 0x3F) << ZDraw::LightMapShift);
}

// ---- lighting for models ----------------------------------------------------------------

void ZWorldLighting::RecomputeLeafLighting(int32_t leafIndex) {
    LeafLighting& out = leafLighting[size_t(leafIndex)];
    out = LeafLighting{};
    // Cleared before the work, because the function returns early when no light is on.
    out.dirty = false;
    const ZMapLeaf& leaf = map.leaves[size_t(leafIndex)];
    // Ambient: the average luxel of every active style of every face of the leaf.
    int64_t sum[3] = {0, 0, 0};
    // Each active style's luxels are counted separately, so styles are averaged and not added: two
    // equal-sized maps of 100 and 50 give 75.
    int64_t luxels = 0;
    for (int32_t m = 0; m < leaf.markCount; ++m) {
        int32_t fi = map.markSurfaces[size_t(leaf.firstMark + m)];
        const ZMapFaceLight& l = map.faceLights[size_t(fi)];
        if (l.page < 0 || !map.pages[size_t(l.page)])
            continue;
        // Slots are counted as in ComposeFace(): a style that is switched off still takes up its
        // place in the page.
        int slot = 0;
        for (int k = 0; k < 4; ++k) {
            if (l.styles[k] == 255)
                continue;
            if (l.activeStyles & (1u << k))
                for (int32_t y = 0; y < l.height; ++y)
                    for (int32_t x = 0; x < l.width; ++x) {
                        const uint8_t* p = map.pages[size_t(l.page)]->Row(l.pageY + y) +
                                           3 * (l.pageX + slot * l.width + x);
                        // Pages hold blue first, while the sums run red, green, blue as Rgb()
                        // expects.
                        sum[0] += p[2];
                        sum[1] += p[1];
                        sum[2] += p[0];
                        ++luxels;
                    }
            ++slot;
        }
    }
    int32_t ambient[3] = {0, 0, 0};
    if (luxels)
        for (int c = 0; c < 3; ++c)
            ambient[c] = int32_t(sum[c] / luxels);

    // Each leaf owns four consecutive entries. With a table too short for this leaf the pointer is
    // null, no light is chosen, and the ambient light alone is used.
    const ZWorldMap::LeafLightEntry* entries = size_t(leafIndex) * 4 + 3 < map.leafLights.size()
                                                   ? &map.leafLights[size_t(leafIndex) * 4]
                                                   : nullptr;
    auto isOn = [&](const ZWorldMap::LeafLightEntry& e) {
        return e.style != 255 && e.light >= 0 && size_t(e.light) < map.lights.size() &&
               map.lights[size_t(e.light)].on;
    };
    const ZWorldMap::LeafLightEntry* chosen = nullptr;
    // Starting below zero lets even a black light be chosen, and the strict comparison keeps the
    // earlier of two equals. Squared lengths are enough to find the brightest.
    float best = -1;
    for (int e = 0; entries && e < 4; ++e) {
        if (!isOn(entries[e]))
            continue;
        float len = float(entries[e].colour[0] * entries[e].colour[0] +
                          entries[e].colour[1] * entries[e].colour[1] +
                          entries[e].colour[2] * entries[e].colour[2]);
        if (len > best) {
            best = len;
            chosen = &entries[e];
        }
    }
    out.valid = true;
    if (!chosen) {
        out.lit = out.shadow = Rgb(ambient[0], ambient[1], ambient[2]);
        return;
    }
    out.directional = true;
    std::copy(chosen->position, chosen->position + 3, out.position);
    float d[3] = {chosen->position[0] - leaf.centre[0], chosen->position[1] - leaf.centre[1],
                  chosen->position[2] - leaf.centre[2]};
    float dl = std::sqrt(Dot(d, d));
    // A light exactly at the leaf's centre has no direction; its vector stays zero, which avoids
    // dividing by zero and gives weights of 0.5 below.
    if (dl > 0)
        for (float& c : d)
            c /= dl;
    int32_t lit[3] = {0, 0, 0}, shadow[3] = {0, 0, 0};
    for (int e = 0; e < 4; ++e) {
        if (!isOn(entries[e]))
            continue;
        float to[3] = {entries[e].position[0] - leaf.centre[0],
                       entries[e].position[1] - leaf.centre[1],
                       entries[e].position[2] - leaf.centre[2]};
        float tl = std::sqrt(Dot(to, to));
        if (tl > 0)
            for (float& c : to)
                c /= tl;
        // Splits each light by its angle to the chosen one. The same direction gives w = 1, all of
        // it to lit; the opposite gives 0, all to shadow; at a right angle a component of 200
        // gives 100 to each.
        float w = std::clamp((1.0f + Dot(d, to)) * 0.5f, 0.0f, 1.0f);
        for (int c = 0; c < 3; ++c) {
            lit[c] = std::min(255, lit[c] + int32_t(w * float(entries[e].colour[c])));
            shadow[c] = std::min(255, shadow[c] + int32_t((1 - w) * float(entries[e].colour[c])));
        }
    }
    // Ambient is a lower limit and is not added on top.
    for (int c = 0; c < 3; ++c) {
        lit[c] = std::max(lit[c], ambient[c]);
        shadow[c] = std::max(shadow[c], ambient[c]);
    }
    out.lit = Rgb(lit[0], lit[1], lit[2]);
    out.shadow = Rgb(shadow[0], shadow[1], shadow[2]);
}

// Leaf lighting is worked out only when asked for and dirty. The result points to a single member
// that the next call overwrites, so copy what must last. Null means there is no lighting table yet
// or the point is in no usable leaf.
const ZMapLightAtPoint* ZWorldLighting::GetLightAt(const float* point) {
    if (map.nodes.empty() || leafLighting.empty())
        return nullptr;
    int32_t leaf = map.LeafOfPoint(map.roots[0], point);
    if (leaf <= 0)
        return nullptr;
    if (leafLighting[size_t(leaf)].dirty)
        RecomputeLeafLighting(leaf);
    const LeafLighting& l = leafLighting[size_t(leaf)];
    std::copy(l.position, l.position + 3, lightAt.position);
    lightAt.shadow = l.shadow;
    lightAt.lit = l.lit;
    return &lightAt;
}

// Changes the stored pages and colours in place, so calls build on each other: 2 applied twice
// acts roughly like 4.
void ZWorldLighting::SetGamma(float g) {
    // Written this way round so that NaN is refused too.
    if (!(g > 0))
        return;
    uint8_t table[256];
    // With g = 2, entry 64 becomes 256 x sqrt(0.25) = 128, while 0 stays 0.
    for (int i = 0; i < 256; ++i)
        table[i] = uint8_t(std::clamp(int(256.0 * std::pow(i / 256.0, 1.0 / g)), 0, 255));
    for (size_t p = 0; p < map.pages.size(); ++p) {
        ZBitmap* page = map.pages[p];
        if (!page)
            continue;
        for (int32_t y = 0; y < page->Height(); ++y) {
            uint8_t* row = page->Row(y);
            for (int32_t x = 0; x < page->Width() * 3; ++x)
                row[x] = table[row[x]];
        }
        if (map.renderer && map.pageHandles[p])
            map.renderer->ReloadTexture(map.pageHandles[p], page);
    }
    for (ZMapLight& l : map.lights)
        for (int c = 0; c < 3; ++c)
            l.colour[c] = table[l.colour[c]];
    for (ZWorldMap::LeafLightEntry& e : map.leafLights)
        for (int32_t& c : e.colour)
            c = table[std::clamp(c, 0, 255)];
    // The cached values were made from the colours before the change.
    for (LeafLighting& l : leafLighting)
        l.dirty = true;
}

// ---- dynamic lights ---------------------------------------------------------------------

int32_t ZWorldLighting::AddDynamicLight(const float* position, uint32_t colour, int32_t radius) {
    // The return value is the number of lights waiting, also when the light is refused, so an
    // unchanged number is the only sign of that. The radius must be positive because LightFace()
    // divides by it.
    if (!position || radius <= 0 || int32_t(dynamicLights.size()) >= MaxDynamicLights)
        return int32_t(dynamicLights.size());
    DynamicLight d{};
    std::copy(position, position + 3, d.position);
    // Red is in the low byte and blue in bits 16 to 23, the reverse of what Rgb() packs.
    d.colour = colour;
    d.radius = radius;
    dynamicLights.push_back(d);
    return int32_t(dynamicLights.size());
}

// The luxel a face shows now, before any dynamic light: its own map, a composed block or black.
void ZWorldLighting::BaseLuxel(const ZMapFaceLight& l, int32_t x, int32_t y, uint8_t* bgr) const {
    const ZBitmap* page = nullptr;
    int32_t px = 0, py = 0;
    if (l.block >= 0) {
        const ZLightmapBlocks::Block& b = blocks->Get(l.block);
        page = blocks->Page(b.page);
        px = b.x;
        py = b.y;
    } else if (l.currentHandle == l.pageHandle && l.page >= 0) {
        page = map.pages[size_t(l.page)];
        // The place is recovered from the texture coordinate, which already includes the style's
        // slot. Rounding matters, as truncating 41.9999 would give the luxel to the left.
        px = int32_t(std::lround(l.currentU * ZLightmapAllocator::PageWidth));
        py = int32_t(std::lround(l.currentV * ZLightmapAllocator::PageHeight));
    }
    if (!page) {
        bgr[0] = bgr[1] = bgr[2] = 0;
        return;
    }
    const uint8_t* p = page->Row(py + y) + 3 * (px + x);
    bgr[0] = p[0];
    bgr[1] = p[1];
    bgr[2] = p[2];
}

// Adds all waiting lights to one face in a single pass, so a face needs only one call per round. A
// face no light reaches is left as it is, without a mark.
void ZWorldLighting::LightFace(int32_t index) {
    ZMapFace& f = map.faces[size_t(index)];
    ZMapFaceLight& l = map.faceLights[size_t(index)];
    if (l.page < 0 || f.vertexCount < 3 || int32_t(litNow.size()) >= MaxLitFaces)
        return;
    // Which lights reach the face: in front of its plane and nearer than their radius.
    const float sLength = std::sqrt(Dot(f.s, f.s)), tLength = std::sqrt(Dot(f.t, f.t));
    if (sLength <= 0 || tLength <= 0)
        return;
    struct Reach {
        const DynamicLight* light;
        float planeDistance, s, t;
    };
    // Large enough because AddDynamicLight() stops at the same limit.
    Reach reach[MaxDynamicLights];
    int count = 0;
    for (const DynamicLight& d : dynamicLights) {
        float pd = Dot(f.plane, d.position) + f.plane[3];
        if (pd < 0 || pd >= float(d.radius))
            continue;
        // The light's place on the face in light-map units.
        reach[count++] = Reach{&d, pd, (Dot(f.s, d.position) + f.s[3]) / sLength,
                               (Dot(f.t, d.position) + f.t[3]) / tLength};
    }
    if (!count)
        return;
    // Start from the face's own map (which also gives back last round's block), then light a
    // block of its own: a composed face lights its composed block, others take a new one.
    ComposeFace(index);
    // The luxels are copied out before anything is written: a composed face is lit in the very
    // block it is read from, and once a new block is assigned BaseLuxel() would read that instead
    // of the face's own map. Rows are 16 luxels apart whatever the width.
    uint8_t saved[16 * 16 * 3];
    for (int32_t y = 0; y < l.height; ++y)
        for (int32_t x = 0; x < l.width; ++x)
            BaseLuxel(l, x, y, saved + 3 * (y * 16 + x));
    if (l.block < 0)
        l.block = blocks->Allocate(l.sizeClass);
    // Without room the face keeps the unlit look ComposeFace() has just given it.
    if (l.block < 0)
        return;
    const ZLightmapBlocks::Block& b = blocks->Get(l.block);
    ZBitmap* page = blocks->Page(b.page);
    for (int32_t y = 0; y < l.height; ++y)
        for (int32_t x = 0; x < l.width; ++x) {
            // Centre of the luxel's 16-unit cell in texture space, scaled like the light's.
            const float s = (f.lightS + 16.0f * float(x) + 8.0f) / sLength;
            const float t = (f.lightT + 16.0f * float(y) + 8.0f) / tLength;
            int32_t add[3] = {0, 0, 0};
            for (int k = 0; k < count; ++k) {
                const Reach& r = reach[k];
                const float radius = float(r.light->radius);
                const float ds = s - r.s, dt = t - r.t;
                const float distance =
                    std::sqrt(ds * ds + dt * dt + r.planeDistance * r.planeDistance);
                if (distance >= radius)
                    continue;
                // Fades with the distance to the luxel and again with the height above the plane.
                // Radius 200, distance 100 and height 50 give 0.5 x 0.75 = 0.375, so a component
                // of 200 adds 75.
                const float w = (1.0f - distance / radius) * (1.0f - r.planeDistance / radius);
                add[0] += int32_t(float(r.light->colour >> 16 & 0xFF) * w); // blue
                add[1] += int32_t(float(r.light->colour >> 8 & 0xFF) * w);  // green
                add[2] += int32_t(float(r.light->colour & 0xFF) * w);       // red
            }
            const uint8_t* base = saved + 3 * (y * 16 + x);
            uint8_t* d = page->Row(b.y + y) + 3 * (b.x + x);
            for (int c = 0; c < 3; ++c)
                d[c] = uint8_t(std::min(255, base[c] + add[c]));
        }
    blocks->MarkChanged(b.page);
    l.currentHandle = blocks->Handle(b.page);
    l.currentU = float(b.x) / ZLightmapBlocks::PageWidth;
    l.currentV = float(b.y) / ZLightmapBlocks::PageHeight;
    if ((map.drawMode == 0 || map.drawMode == 2) && !(f.drawFlags & (1u << 23)))
        f.drawFlags = (f.drawFlags & ~ZDraw::LightMapMask) |
                      ((uint32_t(l.currentHandle) & 0x3F) << ZDraw::LightMapShift);
    // Marked only after it is really lit, since a missing mark makes UpdateDynamicLights() restore
    // a face from the last round.
    faceLitMark[size_t(index)] = lightRound;
    litNow.push_back(index);
}

// Runs one round: lights the faces near each waiting light, restores those lit last round but not
// now, drops the lights and uploads. Lights must be added again before each round to stay.
void ZWorldLighting::UpdateDynamicLights() {
    if (!blocks)
        return;
    if (faceLitMark.size() != map.faces.size())
        faceLitMark.assign(map.faces.size(), 0);
    litBefore.swap(litNow);
    litNow.clear();
    // 0 is the mark of a face not lit yet, so the round number must never be 0 after wrapping.
    if (++lightRound == 0)
        lightRound = 2;
    for (const DynamicLight& d : dynamicLights) {
        int32_t leaf = map.LeafOfPoint(map.roots[0], d.position);
        if (leaf <= 0 || size_t(leaf) >= map.neighbours.size())
            continue;
        // A copy, because the light's own leaf may be inserted and the map's list must not change.
        std::vector<int32_t> around = map.neighbours[size_t(leaf)];
        if (std::find(around.begin(), around.end(), leaf) == around.end())
            around.insert(around.begin(), leaf);
        for (int32_t n : around) {
            if (n < 0)
                break;
            const ZMapLeaf& l = map.leaves[size_t(n)];
            for (int32_t m = 0; m < l.markCount; ++m) {
                int32_t fi = map.markSurfaces[size_t(l.firstMark + m)];
                // Neighbouring leaves can list the same face; the mark keeps it from being lit
                // twice.
                if (faceLitMark[size_t(fi)] != lightRound)
                    LightFace(fi);
            }
        }
    }
    // Faces lit last round and not this one show their own maps again.
    for (int32_t fi : litBefore)
        if (faceLitMark[size_t(fi)] != lightRound)
            ComposeFace(fi);
    dynamicLights.clear();
    // Comes last, so that both newly lit and restored blocks are sent.
    blocks->Upload();
}
