/*
 * Holds what the views share: camera and depth setup, projection of points, and drawing of
 * polygons, indexed triangles and lines. World points go through the screen matrix into scaled
 * camera space; ComputeOutcode then divides by depth and marks which side of the view a vertex
 * lies on. The draw methods rely on those outcodes, pass the vertices to the Clip of the derived
 * view and hand the result to the device. SetCamera only stores its values, so
 * ComputeWorldToCamera and then ComputeScreenTransform must run before points are transformed.
 */
#include "render/ZView.h"

#include <cmath>
#include <cstring>

#include "devices/ZVideoDevice.h"
#include "foundation/ZMath.h"
#include "foundation/ZTables.h"

namespace {

void SetPlane(ZPlane& plane, const float n[3], const float through[3]) {
    plane.nx = n[0];
    plane.ny = n[1];
    plane.nz = n[2];
    // Chosen so that n·x + d is 0 at the given point.
    plane.d = -(n[0] * through[0] + n[1] * through[1] + n[2] * through[2]);
}

// Shared store of DrawIndexed: appended vertices, the new index list and the pointer array.
constexpr int32_t AppendCapacity = 4096;
constexpr int32_t IndexCapacity = 65536;
constexpr int32_t PointerCapacity = 65536 + AppendCapacity;
// These arrays are shared by all views, so two DrawIndexed calls must not overlap in time.
ZVertex gAppended[AppendCapacity];
uint16_t gIndices[IndexCapacity];
ZVertex* gPointers[PointerCapacity];

} // namespace

ZView::ZView(ZRenderer* scene) : ZRenderObject(scene) {
    // The application builds the shared tables first; building them here too costs nothing
    // then and lets a view work on its own.
    ZBuildSharedTables();
    std::memset(screen, 0, sizeof(screen));
    std::memset(worldToCamera, 0, sizeof(worldToCamera));
    std::memset(planes, 0, sizeof(planes));
    const float r[3] = {1, 0, 0}, u[3] = {0, 1, 0}, f[3] = {0, 0, 1}, p[3] = {0, 0, 0};
    // Starts at the origin, looking along +z. The matrices stay zero until they are computed from
    // these axes.
    SetCamera(r, u, f, p);
    SetDepthRange(6.4f, 1600.0f);
}

void ZView::SetDepthRange(float nearDistance, float farDistance) {
    nearZ = nearDistance;
    farZ = farDistance;
    float range = farZ - nearZ;
    // These make sz = depthScale - depthOffset / z run from 0 at nearZ to 1 at farZ. With 6.4 and
    // 1600 the scale is about 1.004 and the offset about 6.426, so z = 6.4 gives 1.004 - 1.004 =
    // 0, and z = 1600 gives 1.004 - 0.004 = 1. An empty range gives zeros instead of a division by
    // zero.
    depthScale = range != 0.0f ? farZ / range : 0.0f;
    depthOffset = range != 0.0f ? nearZ * farZ / range : 0.0f;
}

void ZView::SetCamera(const float rightAxis[3], const float upAxis[3], const float forwardAxis[3],
                      const float cameraPosition[3]) {
    for (int i = 0; i < 3; ++i) {
        right[i] = rightAxis[i];
        up[i] = upAxis[i];
        forward[i] = forwardAxis[i];
        position[i] = cameraPosition[i];
    }
}

void ZView::EndFrame() {
    if (device)
        device->EndFrame();
}

void ZView::Flush() {
    if (device)
        device->Command(ZVideoCommand::Flush, 0, 0);
}

void ZView::HalfFov(float& sine, float& cosine) const {
    sine = ZSinOf(fov * 0.5f);
    cosine = ZCosOf(fov * 0.5f);
}

// Uses a full inverse rather than a transpose, so the axes need not be of unit length or at right
// angles.
void ZView::ComputeWorldToCamera() {
    // Rows of the axis matrix A are right, up, forward; world = position + c·A, so
    // c = (world - position)·A⁻¹.
    const float* a[3] = {right, up, forward};
    float cof[3][3];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Taking the next two rows and columns in a cycle builds the sign of each cofactor in,
            // so no alternating factor is needed.
            int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            cof[r][c] = a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1];
        }
    }
    float det = a[0][0] * cof[0][0] + a[0][1] * cof[0][1] + a[0][2] * cof[0][2];
    if (std::fabs(det) < 1e-20f) {
        // Degenerate axes: keep the identity so that nothing divides by zero.
        std::memset(worldToCamera, 0, sizeof(worldToCamera));
        worldToCamera[0][0] = worldToCamera[1][1] = worldToCamera[2][2] = 1.0f;
    } else {
        float inv = 1.0f / det;
        // (A⁻¹)[i][j] = cof[j][i] / det
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                worldToCamera[i][j] = cof[j][i] * inv;
    }
    // The last row moves the camera's position to the origin. It uses the inverse just computed,
    // so it has to come after it.
    for (int j = 0; j < 3; ++j)
        worldToCamera[3][j] =
            -(position[0] * worldToCamera[0][j] + position[1] * worldToCamera[1][j] +
              position[2] * worldToCamera[2][j]);
}

// Only x and y are scaled. The third column stays plain camera depth, which ComputeOutcode
// compares with nearZ and farZ.
void ZView::ComputeScreenTransform(float xScale, float yScale) {
    for (int row = 0; row < 4; ++row) {
        screen[row][0] = worldToCamera[row][0] * xScale;
        screen[row][1] = worldToCamera[row][1] * yScale;
        screen[row][2] = worldToCamera[row][2];
    }
}

// Both normals point out of the visible range, so n·x + d is positive outside. With the default
// camera the near plane has d = 6.4: a point at z = 0 gives 6.4 and is outside, one at z = 10
// gives -3.6 and is inside. The distances hold for a forward axis of unit length.
void ZView::ComputeDepthPlanes() {
    float n[3], p[3];
    for (int i = 0; i < 3; ++i) {
        n[i] = -forward[i];
        p[i] = position[i] + nearZ * forward[i];
    }
    SetPlane(planes[0], n, p);
    for (int i = 0; i < 3; ++i) {
        n[i] = forward[i];
        p[i] = position[i] + farZ * forward[i];
    }
    SetPlane(planes[1], n, p);
}

void ZView::TransformPoint(const float world[3], ZVertex& v) const {
    v.x =
        world[0] * screen[0][0] + world[1] * screen[1][0] + world[2] * screen[2][0] + screen[3][0];
    v.y =
        world[0] * screen[0][1] + world[1] * screen[1][1] + world[2] * screen[2][1] + screen[3][1];
    v.z =
        world[0] * screen[0][2] + world[1] * screen[1][2] + world[2] * screen[2][2] + screen[3][2];
}

// Sets at most one bit, that of the first test that fails, so a vertex both left of and above the
// screen is marked Left only. A vertex in front of the near plane or beyond the far one returns
// early, and its sx, sy, sz and rhw are left as they were.
void ZView::ComputeOutcode(ZVertex& v) const {
    if (v.z < nearZ) {
        v.outcode = ZOut::Near;
        return;
    }
    if (v.z >= farZ) {
        v.outcode = ZOut::Far;
        return;
    }
    // With a positive nearZ, the near test above keeps z from being zero here.
    float rhw = 1.0f / v.z;
    float sx = v.x * rhw + cx;
    float sy = v.y * rhw + cy;
    v.sx = sx;
    v.sy = sy;
    v.sz = depthScale - depthOffset * rhw;
    v.rhw = rhw;
    if (sx < 0.0f)
        v.outcode = ZOut::Left;
    else if (sx > width)
        v.outcode = ZOut::Right;
    else if (sy < 0.0f)
        v.outcode = ZOut::Top;
    else if (sy > height)
        v.outcode = ZOut::Bottom;
    else
        v.outcode = 0;
}

// Takes the sign of the cross product at the second vertex, from the first three vertices only.
// With sy growing downwards, (0,0), (1,0), (1,1) runs clockwise and gives 1, so it faces the
// viewer; the reverse order gives -1. A triangle without area does not count as facing away. The
// vertices must already have sx and sy.
bool ZView::FacesAway(ZVertex* const* list) {
    const ZVertex& v0 = *list[0];
    const ZVertex& v1 = *list[1];
    const ZVertex& v2 = *list[2];
    return (v0.sy - v1.sy) * (v2.sx - v1.sx) - (v2.sy - v1.sy) * (v0.sx - v1.sx) < 0.0f;
}

// Fills in only texture coordinates, colour and reserved; position and outcode are left to the
// caller. s runs from 0 at a to 1 at b.
void ZView::Interpolate(const ZVertex& a, const ZVertex& b, float s, uint32_t clipFlags,
                        bool lightMapAlways, ZVertex& out) {
    if (clipFlags & ZClip::NoTextureUV) {
        out.u = a.u;
        out.v = a.v;
    } else {
        out.u = a.u + s * (b.u - a.u);
        out.v = a.v + s * (b.v - a.v);
    }
    if (lightMapAlways || (clipFlags & ZClip::LightMapUV)) {
        out.lu = a.lu + s * (b.lu - a.lu);
        out.lv = a.lv + s * (b.lv - a.lv);
    } else {
        out.lu = a.lu;
        out.lv = a.lv;
    }
    if (clipFlags & ZClip::WhiteColour) {
        out.colour = 0xFFFFFFFFu;
    } else {
        // Colours are blended per byte in steps of 1/256: from 100 to 200 with s = 0.5, k is 128
        // and the result is 100 + 100 * 128 / 256 = 150. Signed arithmetic lets a channel fall as
        // well as rise.
        int32_t k = int32_t(s * 256.0f);
        uint32_t colour = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            int32_t ca = int32_t((a.colour >> shift) & 0xFF);
            int32_t cb = int32_t((b.colour >> shift) & 0xFF);
            colour |= uint32_t(ca + (cb - ca) * k / 256) << shift;
        }
        out.colour = colour;
    }
    out.reserved = a.reserved;
}

void ZView::DrawPolygon(ZVertex** list, uint32_t clipFlags, uint32_t drawFlags) {
    if (!device || !list || !list[0])
        return;
    // Clipping is skipped only when clipFlags equals Inside exactly; the caller then vouches that
    // all vertices are inside and projected.
    const bool skipClip = clipFlags == ZClip::Inside;
    if (ZDraw::KindOf(drawFlags) == ZDraw::KindStrip) {
        ZVertex** clipped = skipClip ? list : Clip(list, clipFlags, 2);
        if (!clipped || !clipped[1])
            return;
        // ZPolygonClipper treats a line as a closed outline of two edges, so a crossing X comes
        // out twice. With the second end outside the list is X, v0, X, and the first two vertices
        // will do. With the first end outside it is X, X, v1; the first two coincide, and the
        // third has to be taken.
        ZVertex* line[3] = {clipped[0], clipped[1], nullptr};
        if (clipped[2] && std::fabs(clipped[0]->sx - clipped[1]->sx) < 0.001f &&
            std::fabs(clipped[0]->sy - clipped[1]->sy) < 0.001f)
            line[1] = clipped[2];
        device->DrawPolygon(line, drawFlags, 2);
        return;
    }
    ZVertex** clipped = skipClip ? list : Clip(list, clipFlags, 3);
    if (!clipped)
        return;
    int32_t count = 0;
    while (clipped[count])
        ++count;
    device->DrawPolygon(clipped, drawFlags, count);
}

void ZView::DrawIndexed(ZVertex* vertices, int32_t vertexCount, const uint16_t* indices,
                        int32_t indexCount, uint32_t clipFlags, uint32_t drawFlags) {
    // Indices are 16 bits wide, so at most 65536 vertices can be addressed.
    if (!device || !vertices || !indices || vertexCount <= 0 || vertexCount > 65536)
        return;
    int32_t appended = 0;
    int32_t outCount = 0;
    for (int32_t i = 0; i + 2 < indexCount; i += 3) {
        const uint16_t i0 = indices[i], i1 = indices[i + 1], i2 = indices[i + 2];
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
            continue;
        ZVertex* triangle[4] = {&vertices[i0], &vertices[i1], &vertices[i2], nullptr};
        ZVertex** clipped = clipFlags == ZClip::Inside ? triangle : Clip(triangle, clipFlags, 3);
        if (!clipped)
            continue;
        // The clipper returns the list it was given when no vertex is outside, so the original
        // indices can be used directly.
        if (clipped == triangle) {
            if (outCount + 3 > IndexCapacity)
                break;
            gIndices[outCount++] = i0;
            gIndices[outCount++] = i1;
            gIndices[outCount++] = i2;
            continue;
        }
        // A clipped outline becomes a fan; its new vertices are kept in the shared store.
        uint16_t outline[MaxPolygon + 2];
        int32_t n = 0;
        bool full = false;
        for (; clipped[n] && n < MaxPolygon + 2; ++n) {
            ZVertex* v = clipped[n];
            // A vertex within the caller's array keeps its index. Any other was made by the
            // clipper and is copied, because its ring slot is soon reused; with 100 vertices the
            // first such copy gets index 100.
            if (v >= vertices && v < vertices + vertexCount) {
                outline[n] = uint16_t(v - vertices);
            } else if (appended < AppendCapacity && vertexCount + appended < 65536) {
                gAppended[appended] = *v;
                outline[n] = uint16_t(vertexCount + appended);
                ++appended;
            } else {
                full = true;
                break;
            }
        }
        // When a store is full the remaining triangles are dropped, but those collected so far are
        // still drawn.
        if (full || outCount + 3 * (n - 2) > IndexCapacity)
            break;
        // An outline of n vertices gives n - 2 triangles around its first vertex; five vertices
        // give 0-1-2, 0-2-3 and 0-3-4.
        for (int32_t k = 1; k + 1 < n; ++k) {
            gIndices[outCount++] = outline[0];
            gIndices[outCount++] = outline[k];
            gIndices[outCount++] = outline[k + 1];
        }
    }
    if (outCount == 0)
        return;
    // The pointers must follow the numbering used above: the caller's vertices first, then the
    // appended ones.
    for (int32_t i = 0; i < vertexCount; ++i)
        gPointers[i] = &vertices[i];
    for (int32_t i = 0; i < appended; ++i)
        gPointers[vertexCount + i] = &gAppended[i];
    device->DrawIndexed(gPointers, vertexCount + appended, gIndices, outCount, drawFlags);
}

void ZView::DrawLine3D(const float p0[3], uint32_t colour0, const float p1[3], uint32_t colour1,
                       uint32_t drawFlags) {
    // Zeroed because only position, outcode and colour are set below.
    ZVertex v[2] = {};
    TransformPoint(p0, v[0]);
    TransformPoint(p1, v[1]);
    ComputeOutcode(v[0]);
    ComputeOutcode(v[1]);
    v[0].colour = colour0;
    v[1].colour = colour1;
    ZVertex* list[3] = {&v[0], &v[1], nullptr};
    // The kind in drawFlags is replaced so that DrawPolygon takes its two-vertex path. A line has
    // no facing, hence KeepBackFaces.
    DrawPolygon(list, ZClip::NoTextureUV | ZClip::KeepBackFaces,
                (drawFlags & ~ZDraw::KindMask) | ZDraw::Kind(ZDraw::KindStrip));
}

void ZView::Unproject(float sx, float sy, float depth, float out[3]) const {
    float sine, cosine;
    HalfFov(sine, cosine);
    float t = cosine != 0.0f ? sine / cosine : 0.0f;
    float halfWidth = width / 2.0f;
    // Camera-space units per pixel at this depth. With a width of 640, t = 1 and a depth of 100, k
    // is 0.3125, so sx = 640 gives x = 100 and sx = 320 gives 0. The result is relative to the
    // camera; its position and axes are not applied.
    float k = halfWidth != 0.0f ? t * depth / halfWidth : 0.0f;
    out[0] = (sx - halfWidth) * k;
    out[1] = height != 0.0f ? (sy - height / 2.0f) * (width * k / height) : 0.0f;
    out[2] = depth;
}
