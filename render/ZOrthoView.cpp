#include "render/ZOrthoView.h"

#include "devices/ZVideoDevice.h"

namespace {

// The ortho views' own clipping storage, like the perspective one.
ZVertex gRing[ZView::RingSize];
int32_t gRingNext = 0;
ZVertex* gLists[2][ZView::MaxPolygon + 1];

void SetCameraPlane(ZPlane& plane, float nx, float ny, float nz, float d) {
    plane.nx = nx;
    plane.ny = ny;
    plane.nz = nz;
    plane.d = d;
}

} // namespace

void ZOrthoView::BeginFrame(int32_t clearColour) {
    device = renderer ? renderer->video : nullptr;
    if (!device)
        return;
    width = float(device->GetWidth() - 1);
    height = float(device->GetHeight() - 1);
    cx = width / 2.0f;
    cy = height / 2.0f;
    ComputeWorldToCamera();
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
        plane.d = -(n[0] * through[0] + n[1] * through[1] + n[2] * through[2]);
    }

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
    for (int i = 0; i < 6; ++i)
        if (cameraPlanes[i].Distance(p) > 0.0f)
            code |= uint8_t(1u << i);
    v.outcode = code;
}

ZVertex* ZOrthoView::MakeVertex(const ZVertex& a, const ZVertex& b, float s, uint32_t clipFlags) {
    ZVertex& v = gRing[gRingNext];
    gRingNext = (gRingNext + 1) % RingSize;
    v.x = a.x + s * (b.x - a.x);
    v.y = a.y + s * (b.y - a.y);
    v.z = a.z + s * (b.z - a.z);
    Interpolate(a, b, s, clipFlags, true, v);
    Project(v);
    return &v;
}

ZVertex** ZOrthoView::Clip(ZVertex** list, uint32_t clipFlags, int32_t minimum) {
    if (!list)
        return nullptr;
    int32_t n = 0;
    uint8_t anyOut = 0, allOut = 0xFF;
    for (; list[n]; ++n) {
        if (n >= MaxPolygon)
            return nullptr;
        Project(*list[n]);
        anyOut |= list[n]->outcode;
        allOut &= list[n]->outcode;
    }
    if (n == 0 || allOut)
        return nullptr;

    ZVertex** current = list;
    int32_t made = 0;
    int which = 0;
    for (int plane = 0; plane < 6; ++plane) {
        const uint8_t bit = uint8_t(1u << plane);
        if (!(anyOut & bit))
            continue;
        if (n < minimum)
            return nullptr;
        ZVertex** out = gLists[which];
        which ^= 1;
        int32_t m = 0;
        for (int32_t i = 0; i < n; ++i) {
            ZVertex* a = current[i == 0 ? n - 1 : i - 1];
            ZVertex* b = current[i];
            const float pa[3] = {a->x, a->y, a->z};
            const float pb[3] = {b->x, b->y, b->z};
            const float da = cameraPlanes[plane].Distance(pa);
            const float db = cameraPlanes[plane].Distance(pb);
            const bool aInside = !(a->outcode & bit);
            const bool bInside = !(b->outcode & bit);
            if (aInside != bInside) {
                if (m >= MaxPolygon || ++made > RingSize)
                    return nullptr;
                float s = da != db ? da / (da - db) : 0.0f;
                s = !(s >= 0.0f) ? 0.0f : (s > 1.0f ? 1.0f : s);
                ZVertex* v = MakeVertex(*a, *b, s, clipFlags);
                // The crossing lies on this plane; only later planes may still cut it.
                v->outcode &= uint8_t(~((bit << 1) - 1));
                anyOut |= v->outcode;
                out[m++] = v;
            }
            if (bInside) {
                if (m >= MaxPolygon)
                    return nullptr;
                out[m++] = b;
            }
        }
        out[m] = nullptr;
        current = out;
        n = m;
    }
    if (n < minimum || n == 0)
        return nullptr;
    if (!(clipFlags & ZClip::KeepBackFaces) && n >= 3 && FacesAway(current))
        return nullptr;
    return current;
}
