// Drawing a world map: the camera's leaf, the potentially visible leaves inside the view, the
// faces facing the camera grouped by texture, the sky box, brush models; light groups switched
// by composing light-map styles; the light at a point for models.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "devices/ZVideoDevice.h"
#include "map/ZLightmapBlocks.h"
#include "map/ZMapMath.h"
#include "map/ZSkyBox.h"
#include "map/ZWorldMap.h"
#include "render/ZBillboard.h"
#include "render/ZBitmap.h"
#include "render/ZRenderer.h"
#include "render/ZView.h"

namespace {

constexpr uint32_t kNoColour = 1u << 30;
constexpr uint32_t kTranslucentFlags = (1u << 22) | (1u << 23); // deferred, additive
constexpr uint32_t kDepthAlways = 3u << 20;
constexpr uint32_t kOutline = 1u << 25;
constexpr uint32_t kFaceClip = 19; // white colour, light-map coordinates, keep back faces
constexpr uint32_t kBrushClip = 3; // back faces rejected
constexpr uint32_t kSkyFlags = 0x20300000u;
constexpr uint32_t kThunderFlags = 0x20B00000u;

using ZMapMath::Dot;

uint32_t Rgb(int32_t r, int32_t g, int32_t b) {
    return uint32_t(std::clamp(r, 0, 255)) << 16 | uint32_t(std::clamp(g, 0, 255)) << 8 |
           uint32_t(std::clamp(b, 0, 255));
}

} // namespace

void ZWorldMap::PrepareDrawing() {
    nodeMarks.assign(nodes.size(), 0);
    leafMarks.assign(leaves.size(), 0);
    faceCandidate.assign(faces.size(), 0);
    faceTaken.assign(faces.size(), 0);
    vertexMarks.assign(vertices.size(), 0);
    projected.assign(vertices.size(), ZVertex{});
    chainHead.assign(textures.size(), -1);
    chainNext.assign(faces.size(), -1);
    leafLighting.assign(leaves.size(), LeafLighting{});
    pageChanged.assign(pages.size(), 0);
    blocks = std::make_unique<ZLightmapBlocks>(renderer);
    // The black block stands in for faces whose every style is switched off.
    blackBlock = blocks->Allocate(3);
    for (ZMapFaceLight& l : faceLights) {
        l.currentHandle = l.pageHandle;
        l.currentU = l.pageU;
        l.currentV = l.pageV;
        l.activeStyles = 0;
        l.block = -1;
    }
    SetDrawMode(drawMode);
}

void ZWorldMap::FaceDrawFlags(int32_t index) {
    ZMapFace& f = faces[size_t(index)];
    const ZMapFaceLight& l = faceLights[size_t(index)];
    const uint32_t texture = uint32_t(textures[size_t(f.texture)].handle) & ZDraw::TextureMask;
    const uint32_t page = (uint32_t(l.currentHandle) & 0x3F) << ZDraw::LightMapShift;
    const bool translucent = textures[size_t(f.texture)].kind == kTextureTranslucent;
    switch (drawMode) {
        case 0:
            f.drawFlags = texture | page | kNoColour;
            break;
        case 1:
            f.drawFlags = texture | kNoColour;
            break;
        case 2:
            f.drawFlags = page | kNoColour;
            break;
        default:
            f.drawFlags = kOutline;
            break;
    }
    if (translucent && drawMode <= 1)
        f.drawFlags |= kTranslucentFlags;
}

void ZWorldMap::SetDrawMode(int32_t mode) {
    if (mode >= 0 && mode <= 3)
        drawMode = mode;
    for (int32_t i = 0; i < int32_t(faces.size()); ++i)
        FaceDrawFlags(i);
}

void ZWorldMap::SetSky(const char* name) {
    sky.reset(ZSkyBox::Load(renderer, name));
}

// ---- light groups -----------------------------------------------------------------------

void ZWorldMap::ApplyLightGroups() {
    for (int32_t first : groups.FirstLights()) {
        ZMapLight& light = lights[size_t(first)];
        if (!light.changed)
            continue;
        light.changed = 0;
        ApplyStyle(light.style, light.on != 0);
    }
    if (blocks)
        blocks->Upload();
    if (renderer)
        for (size_t p = 0; p < pages.size(); ++p)
            if (pageChanged[p] && pageHandles[p]) {
                renderer->ReloadTexture(pageHandles[p], pages[p]);
                pageChanged[p] = 0;
            }
}

void ZWorldMap::ApplyStyle(uint8_t style, bool on) {
    for (int32_t i = 0; i < int32_t(faces.size()); ++i) {
        ZMapFaceLight& l = faceLights[size_t(i)];
        if (l.page < 0)
            continue;
        bool touched = false;
        for (int k = 0; k < 4; ++k) {
            if (l.styles[k] != style)
                continue;
            touched = true;
            if (on)
                l.activeStyles = uint8_t(l.activeStyles | (1u << k));
            else
                l.activeStyles = uint8_t(l.activeStyles & ~(1u << k));
        }
        if (touched)
            ComposeFace(i);
    }
    for (ZMapLight& light : lights)
        if (light.style == style)
            light.on = on ? 1 : 0;
    // Leaves lit by lights of this style recompute their lighting on next use.
    for (size_t leaf = 0; leaf < leaves.size() && leaf * 4 + 3 < leafLights.size(); ++leaf)
        for (int e = 0; e < 4; ++e)
            if (leafLights[leaf * 4 + size_t(e)].style == style)
                leafLighting[leaf].dirty = true;
}

void ZWorldMap::ComposeFace(int32_t index) {
    ZMapFaceLight& l = faceLights[size_t(index)];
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
        if (l.activeStyles & (1u << k))
            active[count++] = slot;
        ++slot; // the k-th used style sits at x + slot x width in the load-time page
    }
    const ZBitmap* source = pages[size_t(l.page)];
    if (count == 1) {
        l.currentHandle = l.pageHandle;
        l.currentU = float(l.pageX + active[0] * l.width) / ZLightmapAllocator::PageWidth;
        l.currentV = l.pageV;
    } else if (count == 0 || !source) {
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
    ZMapFace& f = faces[size_t(index)];
    if ((drawMode == 0 || drawMode == 2) && !(f.drawFlags & (1u << 23)))
        f.drawFlags = (f.drawFlags & ~ZDraw::LightMapMask) |
                      ((uint32_t(l.currentHandle) & 0x3F) << ZDraw::LightMapShift);
}

// ---- the frame --------------------------------------------------------------------------

bool ZWorldMap::BoxOutside(const ZView* view, const float* mins, const float* maxs) const {
    for (const ZPlane& p : view->planes) {
        // The corner that lies farthest inside this plane.
        float c[3] = {p.nx > 0 ? mins[0] : maxs[0], p.ny > 0 ? mins[1] : maxs[1],
                      p.nz > 0 ? mins[2] : maxs[2]};
        if (p.Distance(c) > 0)
            return true;
    }
    return false;
}

ZVertex* ZWorldMap::Project(ZView* view, int32_t vertex) {
    ZVertex& v = projected[size_t(vertex)];
    if (vertexMarks[size_t(vertex)] != frame) {
        vertexMarks[size_t(vertex)] = frame;
        v = ZVertex{};
        view->TransformPoint(vertices[size_t(vertex)].position, v);
        view->ComputeOutcode(v);
        v.colour = 0xFFFFFFFFu;
    }
    return &v;
}

void ZWorldMap::TakeNodeFaces(int32_t nodeIndex, const float* camera, bool toHead) {
    const ZMapNode& node = nodes[size_t(nodeIndex)];
    const ZMapPlane& plane = planes[size_t(node.plane)];
    const uint8_t cameraSide = Dot(plane.normal, camera) + plane.dist > 0 ? 0 : 1;
    for (int32_t k = 0; k < node.faceCount; ++k) {
        const int32_t fi = node.firstFace + k;
        ZMapFace& f = faces[size_t(fi)];
        if (f.vertexCount < 3 || f.side != cameraSide || faceCandidate[size_t(fi)] != frame ||
            faceTaken[size_t(fi)] == frame)
            continue;
        faceTaken[size_t(fi)] = frame;
        if (textures[size_t(f.texture)].kind == kTextureSky) {
            skyFaces.push_back(fi);
        } else if (toHead) {
            farFirst.push_back(fi); // reversed when drawn
        } else {
            int32_t& head = chainHead[size_t(f.texture)];
            if (head < 0)
                textureList.push_back(f.texture);
            chainNext[size_t(fi)] = head;
            head = fi;
        }
    }
}

void ZWorldMap::CollectFaces(int32_t node, const float* camera) {
    if (node < 0 || nodeMarks[size_t(node)] != frame)
        return;
    const ZMapNode& n = nodes[size_t(node)];
    CollectFaces(n.children[0], camera);
    CollectFaces(n.children[1], camera);
    TakeNodeFaces(node, camera, false);
}

void ZWorldMap::CollectNearFirst(int32_t node, const float* camera) {
    if (node < 0 || nodeMarks[size_t(node)] != frame)
        return;
    const ZMapNode& n = nodes[size_t(node)];
    const ZMapPlane& plane = planes[size_t(n.plane)];
    const int nearSide = Dot(plane.normal, camera) + plane.dist > 0 ? 0 : 1;
    CollectNearFirst(n.children[nearSide], camera);
    TakeNodeFaces(node, camera, true);
    CollectNearFirst(n.children[1 - nearSide], camera);
}

void ZWorldMap::DrawFace(ZView* view, int32_t index, uint32_t clipFlags, uint32_t extraFlags) {
    const ZMapFace& f = faces[size_t(index)];
    if (f.vertexCount < 3 || f.vertexCount > ZView::MaxPolygon)
        return;
    const ZMapFaceLight& l = faceLights[size_t(index)];
    ZVertex local[ZView::MaxPolygon];
    ZVertex* list[ZView::MaxPolygon + 1];
    for (int32_t k = 0; k < f.vertexCount; ++k) {
        const ZMapFaceVertex& fv = faceVertices[size_t(f.firstVertex + k)];
        local[k] = *Project(view, fv.vertex);
        local[k].u = fv.u;
        local[k].v = fv.v;
        local[k].lu = fv.faceU + l.currentU;
        local[k].lv = fv.faceV + l.currentV;
        list[k] = &local[k];
    }
    list[f.vertexCount] = nullptr;
    view->DrawPolygon(list, clipFlags, f.drawFlags | extraFlags);
    ++facesDrawn;
}

int32_t ZWorldMap::CollectVisible(ZView* view) {
    if (!view || nodes.empty())
        return -1;
    if (++frame <= 1) {
        std::fill(nodeMarks.begin(), nodeMarks.end(), 2);
        std::fill(leafMarks.begin(), leafMarks.end(), 2);
        std::fill(faceCandidate.begin(), faceCandidate.end(), 2);
        std::fill(faceTaken.begin(), faceTaken.end(), 2);
        std::fill(vertexMarks.begin(), vertexMarks.end(), 2);
        frame = 3;
    }
    facesDrawn = 0;
    visibleLeaves.clear();
    skyFaces.clear();
    farFirst.clear();
    for (int32_t t : textureList)
        chainHead[size_t(t)] = -1;
    textureList.clear();

    const float* camera = view->position;
    const int32_t cameraLeaf = LeafOfPoint(roots[0], camera);
    if (cameraLeaf <= 0)
        return -1;

    auto accept = [&](int32_t leaf) {
        ZMapLeaf& l = leaves[size_t(leaf)];
        leafMarks[size_t(leaf)] = frame;
        for (int32_t n = l.parent; n >= 0 && nodeMarks[size_t(n)] != frame;
             n = nodes[size_t(n)].parent)
            nodeMarks[size_t(n)] = frame;
        for (int32_t m = 0; m < l.markCount; ++m)
            faceCandidate[markSurfaces[size_t(l.firstMark + m)]] = frame;
        visibleLeaves.push_back(leaf);
    };
    if (!visibility.empty() && leaves[size_t(cameraLeaf)].visOffset >= 0) {
        DecodeVisibility(cameraLeaf, visibleBits);
        for (int32_t k = 1; k < int32_t(leaves.size()); ++k) {
            if (!((visibleBits[size_t(k / 8)] >> (k % 8)) & 1))
                continue;
            const ZMapLeaf& l = leaves[size_t(k)];
            if (!BoxOutside(view, l.mins, l.maxs))
                accept(k);
        }
    } else {
        for (int32_t k = 1; k < int32_t(leaves.size()); ++k)
            accept(k);
    }
    if (sortMode == 0)
        CollectFaces(roots[0], camera);
    else
        CollectNearFirst(roots[0], camera);
    int32_t collected = int32_t(skyFaces.size() + farFirst.size());
    for (int32_t t : textureList)
        for (int32_t fi = chainHead[size_t(t)]; fi >= 0; fi = chainNext[size_t(fi)])
            ++collected;
    return collected;
}

bool ZWorldMap::Draw(ZView* view) {
    if (!view || nodes.empty())
        return false;
    if (groups.NeedsRelight()) {
        ApplyLightGroups();
        groups.SetRelight(false);
    }
    if (CollectVisible(view) < 0)
        return false;
    const uint32_t extra = sortMode == 0 ? 0 : kDepthAlways;

    // Sky: drawn once, behind everything, when any sky face is on screen.
    if (sky) {
        for (int32_t fi : skyFaces) {
            const ZMapFace& f = faces[size_t(fi)];
            uint8_t all = 0xFF;
            for (int32_t k = 0; k < f.vertexCount; ++k)
                all &= Project(view, faceVertices[size_t(f.firstVertex + k)].vertex)->outcode;
            if (all & (ZOut::Left | ZOut::Right | ZOut::Top | ZOut::Bottom))
                continue;
            sky->Draw(view, 0, kSkyFlags);
            break;
        }
    }
    if (thunder > 0 && view->device) {
        ZVertex corners[4] = {};
        const float w = view->width, h = view->height;
        const float xy[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
        ZVertex* list[5];
        for (int k = 0; k < 4; ++k) {
            corners[k].sx = xy[k][0];
            corners[k].sy = xy[k][1];
            corners[k].sz = 0.0f;
            corners[k].rhw = 1.0f;
            corners[k].colour = 0xFF000000u | uint32_t(thunder) * 0x010101u;
            list[k] = &corners[k];
        }
        list[4] = nullptr;
        view->device->DrawPolygon(list, kThunderFlags, 4);
    }

    if (sortMode == 0) {
        for (int32_t t : textureList)
            for (int32_t fi = chainHead[size_t(t)]; fi >= 0; fi = chainNext[size_t(fi)])
                DrawFace(view, fi, kFaceClip, 0);
    } else {
        for (auto it = farFirst.rbegin(); it != farFirst.rend(); ++it)
            DrawFace(view, *it, kFaceClip, extra);
    }

    // Brush models in the visible leaves.
    for (int32_t leaf : visibleLeaves) {
        for (int32_t b = leaves[size_t(leaf)].firstBrush; b >= 0; b = brushModels[size_t(b)].next) {
            const ZMapBrushModel& model = brushModels[size_t(b)];
            if (BoxOutside(view, model.mins, model.maxs))
                continue;
            for (int32_t k = 0; k < model.faceCount; ++k) {
                int32_t fi = model.firstFace + k;
                if (faceTaken[size_t(fi)] == frame)
                    continue;
                faceTaken[size_t(fi)] = frame;
                DrawFace(view, fi, kBrushClip, extra);
            }
        }
    }
    return true;
}

void ZWorldMap::DecodeVisibility(int32_t leaf, std::vector<uint8_t>& bits) const {
    const size_t leafCount = leaves.size();
    bits.assign((leafCount + 7) / 8, 0);
    if (leaf < 0 || size_t(leaf) >= leafCount)
        return;
    int32_t offset = leaves[size_t(leaf)].visOffset;
    if (offset < 0) {
        // No visibility data: everything may be seen.
        for (size_t k = 1; k < leafCount; ++k)
            bits[k / 8] |= uint8_t(1u << (k % 8));
        return;
    }
    // The row's first bit is leaf 1; a zero byte is followed by a count of 8-leaf groups to
    // skip. Decoding stops at the end of the row and at the end of the data. The row covers
    // leaves 1 to count - 1, its last byte partly: without that byte a map of fewer than nine
    // leaves would see nothing.
    const size_t rowBytes = (leafCount + 6) / 8;
    size_t at = size_t(offset);
    size_t done = 0;
    while (done < rowBytes && at < visibility.size()) {
        uint8_t b = visibility[at++];
        if (b == 0) {
            if (at >= visibility.size())
                break;
            done += visibility[at++];
            continue;
        }
        for (int k = 0; k < 8; ++k) {
            size_t target = done * 8 + size_t(k) + 1;
            if ((b & (1u << k)) && target < leafCount)
                bits[target / 8] |= uint8_t(1u << (target % 8));
        }
        ++done;
    }
}

bool ZWorldMap::IsPointVisible(const float* point) const {
    if (nodes.empty())
        return false;
    int32_t leaf = LeafOfPoint(roots[0], point);
    if (leaf <= 0 || leafMarks[size_t(leaf)] != frame)
        return false;
    for (int32_t n = leaves[size_t(leaf)].parent; n >= 0; n = nodes[size_t(n)].parent)
        if (nodeMarks[size_t(n)] != frame)
            return false;
    return true;
}

// ---- lighting for models ----------------------------------------------------------------

void ZWorldMap::RecomputeLeafLighting(int32_t leafIndex) {
    LeafLighting& out = leafLighting[size_t(leafIndex)];
    out = LeafLighting{};
    out.dirty = false;
    const ZMapLeaf& leaf = leaves[size_t(leafIndex)];
    // Ambient: the average luxel of every active style of every face of the leaf.
    int64_t sum[3] = {0, 0, 0};
    int64_t luxels = 0;
    for (int32_t m = 0; m < leaf.markCount; ++m) {
        int32_t fi = markSurfaces[size_t(leaf.firstMark + m)];
        const ZMapFaceLight& l = faceLights[size_t(fi)];
        if (l.page < 0 || !pages[size_t(l.page)])
            continue;
        int slot = 0;
        for (int k = 0; k < 4; ++k) {
            if (l.styles[k] == 255)
                continue;
            if (l.activeStyles & (1u << k))
                for (int32_t y = 0; y < l.height; ++y)
                    for (int32_t x = 0; x < l.width; ++x) {
                        const uint8_t* p = pages[size_t(l.page)]->Row(l.pageY + y) +
                                           3 * (l.pageX + slot * l.width + x);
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

    const LeafLightEntry* entries = size_t(leafIndex) * 4 + 3 < leafLights.size()
                                        ? &leafLights[size_t(leafIndex) * 4]
                                        : nullptr;
    auto isOn = [&](const LeafLightEntry& e) {
        return e.style != 255 && e.light >= 0 && size_t(e.light) < lights.size() &&
               lights[size_t(e.light)].on;
    };
    const LeafLightEntry* chosen = nullptr;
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
        float w = std::clamp((1.0f + Dot(d, to)) * 0.5f, 0.0f, 1.0f);
        for (int c = 0; c < 3; ++c) {
            lit[c] = std::min(255, lit[c] + int32_t(w * float(entries[e].colour[c])));
            shadow[c] = std::min(255, shadow[c] + int32_t((1 - w) * float(entries[e].colour[c])));
        }
    }
    for (int c = 0; c < 3; ++c) {
        lit[c] = std::max(lit[c], ambient[c]);
        shadow[c] = std::max(shadow[c], ambient[c]);
    }
    out.lit = Rgb(lit[0], lit[1], lit[2]);
    out.shadow = Rgb(shadow[0], shadow[1], shadow[2]);
}

const ZWorldMap::LightAtPoint* ZWorldMap::GetLightAt(const float* point) {
    if (nodes.empty() || leafLighting.empty())
        return nullptr;
    int32_t leaf = LeafOfPoint(roots[0], point);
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

void ZWorldMap::SetGamma(float g) {
    if (!(g > 0))
        return;
    uint8_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = uint8_t(std::clamp(int(256.0 * std::pow(i / 256.0, 1.0 / g)), 0, 255));
    for (size_t p = 0; p < pages.size(); ++p) {
        ZBitmap* page = pages[p];
        if (!page)
            continue;
        for (int32_t y = 0; y < page->Height(); ++y) {
            uint8_t* row = page->Row(y);
            for (int32_t x = 0; x < page->Width() * 3; ++x)
                row[x] = table[row[x]];
        }
        if (renderer && pageHandles[p])
            renderer->ReloadTexture(pageHandles[p], page);
    }
    for (ZMapLight& l : lights)
        for (int c = 0; c < 3; ++c)
            l.colour[c] = table[l.colour[c]];
    for (LeafLightEntry& e : leafLights)
        for (int32_t& c : e.colour)
            c = table[std::clamp(c, 0, 255)];
    for (LeafLighting& l : leafLighting)
        l.dirty = true;
}

// ---- dynamic lights ---------------------------------------------------------------------

int32_t ZWorldMap::AddDynamicLight(const float* position, uint32_t colour, int32_t radius) {
    if (!position || radius <= 0 || int32_t(dynamicLights.size()) >= MaxDynamicLights)
        return int32_t(dynamicLights.size());
    DynamicLight d{};
    std::copy(position, position + 3, d.position);
    d.colour = colour;
    d.radius = radius;
    dynamicLights.push_back(d);
    return int32_t(dynamicLights.size());
}

// The luxel a face shows now, before any dynamic light: its own map, a composed block or black.
void ZWorldMap::BaseLuxel(const ZMapFaceLight& l, int32_t x, int32_t y, uint8_t* bgr) const {
    const ZBitmap* page = nullptr;
    int32_t px = 0, py = 0;
    if (l.block >= 0) {
        const ZLightmapBlocks::Block& b = blocks->Get(l.block);
        page = blocks->Page(b.page);
        px = b.x;
        py = b.y;
    } else if (l.currentHandle == l.pageHandle && l.page >= 0) {
        page = pages[size_t(l.page)];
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

void ZWorldMap::LightFace(int32_t index) {
    ZMapFace& f = faces[size_t(index)];
    ZMapFaceLight& l = faceLights[size_t(index)];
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
    uint8_t saved[16 * 16 * 3];
    for (int32_t y = 0; y < l.height; ++y)
        for (int32_t x = 0; x < l.width; ++x)
            BaseLuxel(l, x, y, saved + 3 * (y * 16 + x));
    if (l.block < 0)
        l.block = blocks->Allocate(l.sizeClass);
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
    if ((drawMode == 0 || drawMode == 2) && !(f.drawFlags & (1u << 23)))
        f.drawFlags = (f.drawFlags & ~ZDraw::LightMapMask) |
                      ((uint32_t(l.currentHandle) & 0x3F) << ZDraw::LightMapShift);
    faceLitMark[size_t(index)] = lightRound;
    litNow.push_back(index);
}

void ZWorldMap::UpdateDynamicLights() {
    if (!blocks)
        return;
    if (faceLitMark.size() != faces.size())
        faceLitMark.assign(faces.size(), 0);
    litBefore.swap(litNow);
    litNow.clear();
    if (++lightRound == 0)
        lightRound = 2;
    for (const DynamicLight& d : dynamicLights) {
        int32_t leaf = LeafOfPoint(roots[0], d.position);
        if (leaf <= 0 || size_t(leaf) >= neighbours.size())
            continue;
        std::vector<int32_t> around = neighbours[size_t(leaf)];
        if (std::find(around.begin(), around.end(), leaf) == around.end())
            around.insert(around.begin(), leaf);
        for (int32_t n : around) {
            if (n < 0)
                break;
            const ZMapLeaf& l = leaves[size_t(n)];
            for (int32_t m = 0; m < l.markCount; ++m) {
                int32_t fi = markSurfaces[size_t(l.firstMark + m)];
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
    blocks->Upload();
}
