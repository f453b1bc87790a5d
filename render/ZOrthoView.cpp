/*
 * Sets up a parallel projection for each frame and clips polygons against a box in camera space.
 * BeginFrame must run first, because it computes the screen centre and the box planes that
 * clipping reads. Clip then gives every incoming vertex its screen values and outcode, and the
 * shared clipper calls back for a new vertex wherever an edge crosses a plane. The world-space
 * planes are computed separately from the box and are not used by the clipping here.
 */
#include "render/ZOrthoView.h"

#include "devices/ZVideoDevice.h"

namespace {

// The ortho views' own clipping storage, like the perspective one.
ZPolygonClipper gClipper;

void SetCameraPlane(ZPlane& plane, float nx, float ny, float nz, float d) {
    plane.nx = nx;
    plane.ny = ny;
    plane.nz = nz;
    plane.d = d;
}

} // namespace

void ZOrthoView::BeginFrame(int32_t clearColour) {
    // Without a device the sizes and planes of the previous frame stay as they were.
    device = renderer ? renderer->video : nullptr;
    if (!device)
        return;
    // One less than the device size, so the box edges map to the first and last pixel: for 640
    // pixels cx is 319.5, and x = -319.5 and 319.5 give sx 0 and 639.
    width = float(device->GetWidth() - 1);
    height = float(device->GetHeight() - 1);
    cx = width / 2.0f;
    cy = height / 2.0f;
    ComputeWorldToCamera();
    // Both axes scale by cx, which keeps proportions; the minus sign turns camera up into screen
    // down.
    ComputeScreenTransform(cx * scale, -cx * scale);

    // Camera-space box: positive distance is outside.
    SetCameraPlane(cameraPlanes[0], 0, 0, -1, 0);              // z < 0
    SetCameraPlane(cameraPlanes[1], 0, 0, 1, -(farZ - nearZ)); // z > far - near
    SetCameraPlane(cameraPlanes[2], -1, 0, 0, -cx);            // x < -cx
    SetCameraPlane(cameraPlanes[3], 1, 0, 0, -cx);             // x > cx
    SetCameraPlane(cameraPlanes[4], 0, -1, 0, -cy);            // y < -cy
    SetCameraPlane(cameraPlanes[5], 0, 1, 0, -cy);             // y > cy

    // World planes: near and far as for perspective, the sides 1 / scale away along the axes.
    ComputeDepthPlanes();
    // At scale 0.0125 the side planes stand 80 units from the position, where x reaches cx: 80 *
    // 0.0125 * cx. A zero scale puts them through the position itself.
    const float reach = scale != 0.0f ? 1.0f / scale : 0.0f;
    const float* axes[4] = {right, right, up, up};
    const float signs[4] = {-1.0f, 1.0f, 1.0f, -1.0f}; // left, right, top, bottom
    for (int p = 0; p < 4; ++p) {
        float n[3], through[3];
        for (int i = 0; i < 3; ++i) {
            n[i] = signs[p] * axes[p][i];
            through[i] = position[i] + signs[p] * reach * axes[p][i];
        }
        ZPlane& plane = planes[2 + p];
        plane.nx = n[0];
        plane.ny = n[1];
        plane.nz = n[2];
        // This d makes the plane pass through the point, with its normal facing outward.
        plane.d = -(n[0] * through[0] + n[1] * through[1] + n[2] * through[2]);
    }

    // No colour value is special here, unlike in the perspective view: -1 clears everything to
    // 0xFFFFFFFF.
    device->BeginFrame(uint32_t(clearColour), ZClear::All, 1.0f);
}

void ZOrthoView::Project(ZVertex& v) const {
    v.sx = cx + v.x;
    v.sy = cy + v.y;
    const float range = farZ - nearZ;
    v.sz = range != 0.0f ? (v.z - nearZ) / range : 0.0f;
    v.rhw = v.z != 0.0f ? 1.0f / v.z : 0.0f;
    const float p[3] = {v.x, v.y, v.z};
    uint8_t code = 0;
    // Bit i stands for plane i, and a point exactly on a plane counts as inside.
    for (int i = 0; i < 6; ++i)
        if (cameraPlanes[i].Distance(p) > 0.0f)
            code |= uint8_t(1u << i);
    v.outcode = code;
}

void ZOrthoView::MakeVertex(const ZVertex& a, const ZVertex& b, int plane, uint8_t bit,
                            uint32_t clipFlags, ZVertex& v) const {
    const float pa[3] = {a.x, a.y, a.z};
    const float pb[3] = {b.x, b.y, b.z};
    const float da = cameraPlanes[plane].Distance(pa);
    const float db = cameraPlanes[plane].Distance(pb);
    // The distances have opposite signs across the plane: da = 2 and db = -6 give s = 0.25. Equal
    // distances would divide by zero, so they keep a.
    float s = da != db ? da / (da - db) : 0.0f;
    // The negated comparison also turns a NaN into 0.
    s = !(s >= 0.0f) ? 0.0f : (s > 1.0f ? 1.0f : s);
    v.x = a.x + s * (b.x - a.x);
    v.y = a.y + s * (b.y - a.y);
    v.z = a.z + s * (b.z - a.z);
    Interpolate(a, b, s, clipFlags, true, v);
    // Project sets all six bits afresh, and rounding may leave the point just outside the plane
    // that made it. The mask below clears that bit and the lower ones: for bit 4 it is ~7, keeping
    // bit 8 and up.
    Project(v);
    // The crossing lies on this plane; only later planes may still cut it.
    v.outcode &= uint8_t(~((bit << 1) - 1));
}

ZVertex** ZOrthoView::Clip(ZVertex** list, uint32_t clipFlags, int32_t minimum) {
    if (!list)
        return nullptr;
    // Rewrites the caller's vertices in place, since the clipper needs outcodes that match this
    // box.
    for (int32_t n = 0; n < MaxPolygon && list[n]; ++n)
        Project(*list[n]);
    int32_t n = 0;
    ZVertex** current =
        gClipper.Clip(list, minimum, n,
                      [&](const ZVertex& a, const ZVertex& b, int plane, uint8_t bit, ZVertex& v) {
                          MakeVertex(a, b, plane, bit, clipFlags, v);
                      });
    if (!current)
        return nullptr;
    // Facing needs at least three corners, so points and lines skip the test.
    if (!(clipFlags & ZClip::KeepBackFaces) && n >= 3 && FacesAway(current))
        return nullptr;
    return current;
}
