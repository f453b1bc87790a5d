// Drawing a world map: the camera's leaf, the potentially visible leaves inside the view, the
// faces facing the camera grouped by texture, the sky box and brush models.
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

} // namespace

// Sizes every per-node, per-leaf, per-face and per-vertex array from the loaded geometry, so
// LoadMap calls it only once the loader has succeeded. Marks start at 0, which matches no frame,
// because frame starts at 2 and never rests on 0 or 1. The lighting is prepared before SetDrawMode
// because the face flags copy each face's current light-map handle.
void ZWorldMap::PrepareDrawing() {
    nodeMarks.assign(nodes.size(), 0);
    leafMarks.assign(leaves.size(), 0);
    faceCandidate.assign(faces.size(), 0);
    faceTaken.assign(faces.size(), 0);
    vertexMarks.assign(vertices.size(), 0);
    projected.assign(vertices.size(), ZVertex{});
    chainHead.assign(textures.size(), -1);
    chainNext.assign(faces.size(), -1);
    lighting.Prepare();
    SetDrawMode(drawMode);
}

// The flags are computed once and stored in the face, so a change of draw mode or of the face's
// currentHandle does not reach them until this runs again.
void ZWorldMap::FaceDrawFlags(int32_t index) {
    ZMapFace& f = faces[size_t(index)];
    const ZMapFaceLight& l = faceLights[size_t(index)];
    const uint32_t texture = uint32_t(textures[size_t(f.texture)].handle) & ZDraw::TextureMask;
    // Six bits of the page handle are packed, so handles 0 to 63 keep their value.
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
    // Only the modes that show the texture blend translucent faces; with light maps alone or as
    // wire frame they are drawn like the others.
    if (translucent && drawMode <= 1)
        f.drawFlags |= kTranslucentFlags;
}

// A mode outside 0 to 3 keeps the current one, yet the flags of all faces are still rebuilt, so
// such a call works as a refresh.
void ZWorldMap::SetDrawMode(int32_t mode) {
    if (mode >= 0 && mode <= 3)
        drawMode = mode;
    for (int32_t i = 0; i < int32_t(faces.size()); ++i)
        FaceDrawFlags(i);
}

// The new sky box is loaded before reset destroys the old one. When the pointer ends up null, Draw
// leaves out the sky.
void ZWorldMap::SetSky(const char* name) {
    sky.reset(ZSkyBox::Load(renderer, name));
}

// ---- the frame --------------------------------------------------------------------------

bool ZWorldMap::BoxOutside(const ZView* view, const float* mins, const float* maxs) const {
    for (const ZPlane& p : view->planes) {
        // The corner that lies farthest inside this plane.
        float c[3] = {p.nx > 0 ? mins[0] : maxs[0], p.ny > 0 ? mins[1] : maxs[1],
                      p.nz > 0 ? mins[2] : maxs[2]};
        // The positive side of a view plane is outside. The tested corner has the smallest
        // distance of all eight, so if even that one is positive, the whole box is outside.
        if (p.Distance(c) > 0)
            return true;
    }
    // A box that lies beyond no single plane is kept, even if it misses the view near an edge
    // where two planes meet. That costs some drawing but never drops a visible box.
    return false;
}

// Transforms a vertex at most once per frame, however many faces share it. The view must therefore
// not change between CollectVisible and the last face drawn. The result points into the shared
// cache, so callers must not write face-specific values through it.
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
    // Planes satisfy normal · p + dist = 0. With normal (0, 1, 0), dist -64 and the camera at y =
    // 100 the sum is 36, giving side 0; a camera exactly on the plane gets side 1.
    const uint8_t cameraSide = Dot(plane.normal, camera) + plane.dist > 0 ? 0 : 1;
    for (int32_t k = 0; k < node.faceCount; ++k) {
        const int32_t fi = node.firstFace + k;
        ZMapFace& f = faces[size_t(fi)];
        // A face is taken if it faces the camera, is listed by a leaf accepted this frame and has
        // not been taken yet.
        if (f.vertexCount < 3 || f.side != cameraSide || faceCandidate[size_t(fi)] != frame ||
            faceTaken[size_t(fi)] == frame)
            continue;
        faceTaken[size_t(fi)] = frame;
        if (textures[size_t(f.texture)].kind == kTextureSky) {
            skyFaces.push_back(fi);
        } else if (toHead) {
            farFirst.push_back(fi); // reversed when drawn
        } else {
            // Each texture's faces form a linked list through chainNext, newest first. Taking
            // faces 5 and then 9 of texture 2 gives chainHead[2] = 9, chainNext[9] = 5 and
            // chainNext[5] = -1. The first face also enters the texture in textureList, which
            // CollectVisible needs to empty the chain next frame.
            int32_t& head = chainHead[size_t(f.texture)];
            if (head < 0)
                textureList.push_back(f.texture);
            chainNext[size_t(fi)] = head;
            head = fi;
        }
    }
}

// A negative child ends the descent, and a node without this frame's mark has no accepted leaf
// below it, so its whole subtree is skipped.
void ZWorldMap::CollectFaces(int32_t node, const float* camera) {
    if (node < 0 || nodeMarks[size_t(node)] != frame)
        return;
    const ZMapNode& n = nodes[size_t(node)];
    CollectFaces(n.children[0], camera);
    CollectFaces(n.children[1], camera);
    TakeNodeFaces(node, camera, false);
}

// Visits the camera's side of each plane, then the node's own faces, then the far side. This
// leaves farFirst ordered nearest first, and Draw walks it backwards to paint the farthest face
// first.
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
    // The upper limit protects the fixed arrays below, which hold MaxPolygon vertices.
    if (f.vertexCount < 3 || f.vertexCount > ZView::MaxPolygon)
        return;
    const ZMapFaceLight& l = faceLights[size_t(index)];
    ZVertex local[ZView::MaxPolygon];
    ZVertex* list[ZView::MaxPolygon + 1];
    for (int32_t k = 0; k < f.vertexCount; ++k) {
        const ZMapFaceVertex& fv = faceVertices[size_t(f.firstVertex + k)];
        // Copied by value because neighbouring faces share the projected vertex but have their own
        // texture coordinates.
        local[k] = *Project(view, fv.vertex);
        local[k].u = fv.u;
        local[k].v = fv.v;
        // The light-map position is the vertex's offset within the face plus the place of the
        // block now in use, so moving a face to another block leaves its vertices untouched.
        local[k].lu = fv.faceU + l.currentU;
        local[k].lv = fv.faceV + l.currentV;
        list[k] = &local[k];
    }
    // The null entry ends the list, hence the one extra slot.
    list[f.vertexCount] = nullptr;
    view->DrawPolygon(list, clipFlags, f.drawFlags | extraFlags);
    ++facesDrawn;
}

int32_t ZWorldMap::CollectVisible(ZView* view) {
    if (!view || nodes.empty())
        return -1;
    // Advancing frame makes all marks stale without clearing them. When the 16-bit counter wraps
    // from 65535 to 0, old marks could match coming frames, so all are set to 2 and counting
    // resumes at 3.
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
    // Only chains used last frame need emptying, so this must run before textureList is cleared.
    for (int32_t t : textureList)
        chainHead[size_t(t)] = -1;
    textureList.clear();

    const float* camera = view->position;
    const int32_t cameraLeaf = LeafOfPoint(roots[0], camera);
    // Leaf 0 and negative results count as solid. The lists are already empty and the frame has
    // advanced, so after this return no point counts as visible.
    if (cameraLeaf <= 0)
        return -1;

    auto accept = [&](int32_t leaf) {
        ZMapLeaf& l = leaves[size_t(leaf)];
        leafMarks[size_t(leaf)] = frame;
        // The climb stops at the first marked node, since an earlier leaf has already marked
        // everything above it.
        for (int32_t n = l.parent; n >= 0 && nodeMarks[size_t(n)] != frame;
             n = nodes[size_t(n)].parent)
            nodeMarks[size_t(n)] = frame;
        for (int32_t m = 0; m < l.markCount; ++m)
            faceCandidate[markSurfaces[size_t(l.firstMark + m)]] = frame;
        visibleLeaves.push_back(leaf);
    };
    // Without visibility data for the camera's leaf, every leaf is accepted and the box test is
    // skipped too.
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
    // Relighting comes before any face is drawn, because DrawFace reads the current light-map
    // place and flags. It happens even if the camera then turns out to be in solid.
    if (groups.NeedsRelight()) {
        lighting.ApplyLightGroups();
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
            // A bit survives the AND only if all vertices lie beyond the same screen edge: Left,
            // Left|Top and Left leave Left, so that face is off screen. The first face not ruled
            // out draws the sky box once and ends the search.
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
            // The multiplication repeats the brightness in all three colour bytes: 128 gives
            // 0xFF808080. SetThunder's limit of 255 keeps one byte from carrying into the next.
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
                // The mark keeps a face from being drawn twice in a frame.
                if (faceTaken[size_t(fi)] == frame)
                    continue;
                faceTaken[size_t(fi)] = frame;
                // These faces skipped the camera-side test in TakeNodeFaces, so the clip flags
                // have back faces rejected here.
                DrawFace(view, fi, kBrushClip, extra);
            }
        }
    }
    return true;
}

// Bit k of the result stands for leaf k itself, while the stored row starts at leaf 1. A leaf
// index out of range gives an empty set.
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
            // The skipped groups stay 0 from the assign above: the bytes 0, 3 pass over 24 leaves.
            done += visibility[at++];
            continue;
        }
        for (int k = 0; k < 8; ++k) {
            // In the row's second byte (done = 1), the value 5 has bits 0 and 2 set, which gives
            // leaves 9 and 11. Bits past the last leaf are dropped by the check below.
            size_t target = done * 8 + size_t(k) + 1;
            if ((b & (1u << k)) && target < leafCount)
                bits[target / 8] |= uint8_t(1u << (target % 8));
        }
        ++done;
    }
}

// Relies on the marks of the latest CollectVisible; before the first one the marks are 0 and frame
// is 2, so the answer is false.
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
