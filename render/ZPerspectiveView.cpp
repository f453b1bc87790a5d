/*
 * Sets up a perspective projection for each frame and clips polygons against the view pyramid.
 * BeginFrame must run first: it derives the screen centre, scale and world-space planes from the
 * device size and field of view, and clipping reads the centre and size. Incoming vertices must
 * already carry their outcodes, as Clip does not compute them. For each crossing the clipper calls
 * back to build a vertex, whose screen position is pinned to the plane that cut it.
 */
#include "render/ZPerspectiveView.h"

#include "devices/ZVideoDevice.h"
#include "foundation/ZMath.h"

namespace {

// Clipping storage shared by every perspective view.
ZPolygonClipper gClipper;

float Clamp01(float s) {
    if (!(s >= 0.0f))
        return 0.0f; // also a NaN from inconsistent outcodes
    return s > 1.0f ? 1.0f : s;
}

} // namespace

ZPerspectiveView::ZPerspectiveView(ZRenderer* scene) : ZView(scene) {}

void ZPerspectiveView::BeginFrame(int32_t clearColour) {
    device = renderer ? renderer->video : nullptr;
    if (!device)
        return;
    width = float(device->GetWidth());
    height = float(device->GetHeight());
    cx = width / 2.0f;
    cy = height / 2.0f;

    float sine, cosine;
    HalfFov(sine, cosine);
    // The tangent of the half angle. At 90 degrees it is 1, so a 640 pixel wide screen gets a
    // scale of 320 on both axes.
    const float t = cosine != 0.0f ? sine / cosine : 1.0f;
    ComputeWorldToCamera();
    ComputeScreenTransform(cx / t, -cx / t);

    ComputeDepthPlanes();
    // Side planes: normals given in camera axes, turned into world directions.
    const float aspect = height != 0.0f ? width / height : 1.0f;
    float sides[4][3] = {{-cosine, 0.0f, -sine},
                         {cosine, 0.0f, -sine},
                         {0.0f, cosine, -sine * aspect},
                         {0.0f, -cosine, -sine * aspect}};
    // The aspect factor changes the length of these two normals; the first two already have length
    // 1, being made of a sine and a cosine.
    NormalizeVector(sides[2]);
    NormalizeVector(sides[3]);
    for (int p = 0; p < 4; ++p) {
        float n[3];
        for (int i = 0; i < 3; ++i)
            n[i] = sides[p][0] * right[i] + sides[p][1] * up[i] + sides[p][2] * forward[i];
        ZPlane& plane = planes[2 + p];
        plane.nx = n[0];
        plane.ny = n[1];
        plane.nz = n[2];
        // All four side planes meet at the camera position, so that point gives d.
        plane.d = -(n[0] * position[0] + n[1] * position[1] + n[2] * position[2]);
    }

    // Two values are commands: -2 skips the device's BeginFrame, and -1 clears depth but not
    // colour. Opaque white, 0xFFFFFFFF, is -1 as a signed value and so cannot be asked for as a
    // clear colour.
    if (clearColour != -2)
        device->BeginFrame(clearColour == -1 ? 0u : uint32_t(clearColour),
                           clearColour == -1 ? ZClear::Depth : ZClear::All, 1.0f);
}

void ZPerspectiveView::MakeVertex(const ZVertex& a, const ZVertex& b, uint8_t bit,
                                  uint32_t clipFlags, ZVertex& v) const {
    float s;
    switch (bit) {
        case ZOut::Near:
            // With nearZ = 1, a.z = 0.5 and b.z = 2.5 this gives s = 0.25.
            s = (nearZ - a.z) / (b.z - a.z);
            break;
        case ZOut::Far:
            s = (farZ - a.z) / (b.z - a.z);
            break;
        case ZOut::Left: {
            // The left edge is where x / z + cx = 0, hence z + x / cx = 0; the other sides follow
            // the same pattern. With cx = 320, a at x = -6400 and b at x = 0, both at z = 10, da =
            // -10 and db = 10 give s = 0.5. The new x is -3200, which projects to -320 + 320 = 0.
            float da = a.z + a.x / cx, db = b.z + b.x / cx;
            s = da / (da - db);
            break;
        }
        case ZOut::Right: {
            float da = a.z - a.x / cx, db = b.z - b.x / cx;
            s = da / (da - db);
            break;
        }
        case ZOut::Top: {
            float da = a.z + a.y / cy, db = b.z + b.y / cy;
            s = da / (da - db);
            break;
        }
        default: {
            float da = a.z - a.y / cy, db = b.z - b.y / cy;
            s = da / (da - db);
            break;
        }
    }
    // Keeps the new vertex on the edge between a and b when rounding pushes s past an end.
    s = Clamp01(s);

    v.x = a.x + s * (b.x - a.x);
    v.y = a.y + s * (b.y - a.y);
    v.z = a.z + s * (b.z - a.z);
    Interpolate(a, b, s, clipFlags, false, v);

    uint8_t code = 0;
    // The new outcode reports only planes that come later in the order near, far, left, right,
    // top, bottom. A depth crossing can still lie outside any side, a left or right one only
    // outside top or bottom, and a top or bottom one keeps code 0.
    if (bit == ZOut::Near || bit == ZOut::Far) {
        // Set exactly rather than left to interpolation, so that rounding cannot leave the vertex
        // off the plane.
        v.z = bit == ZOut::Near ? nearZ : farZ;
        v.rhw = 1.0f / v.z;
        v.sz = bit == ZOut::Near ? 0.0f : 0.99999f;
        v.sx = v.x * v.rhw + cx;
        v.sy = v.y * v.rhw + cy;
        if (v.sx < 0.0f)
            code |= ZOut::Left;
        else if (v.sx > width)
            code |= ZOut::Right;
        if (v.sy < 0.0f)
            code |= ZOut::Top;
        else if (v.sy > height)
            code |= ZOut::Bottom;
    } else {
        v.rhw = 1.0f / v.z;
        v.sz = depthScale - depthOffset * v.rhw;
        if (bit == ZOut::Left || bit == ZOut::Right) {
            // The screen edge is written directly; computing it from x could land a fraction
            // outside the screen.
            v.sx = bit == ZOut::Left ? 0.0f : width;
            v.sy = v.y * v.rhw + cy;
            if (v.sy < 0.0f)
                code |= ZOut::Top;
            else if (v.sy > height)
                code |= ZOut::Bottom;
        } else {
            v.sy = bit == ZOut::Top ? 0.0f : height;
            v.sx = v.x * v.rhw + cx;
        }
    }
    v.outcode = code;
}

ZVertex** ZPerspectiveView::Clip(ZVertex** list, uint32_t clipFlags, int32_t minimum) {
    int32_t n = 0;
    ZVertex** current = gClipper.Clip(list, minimum, n,
                                      [&](const ZVertex& a, const ZVertex& b, int, uint8_t bit,
                                          ZVertex& v) { MakeVertex(a, b, bit, clipFlags, v); });
    if (!current)
        return nullptr;
    // The test runs on the clipped polygon and needs three corners. Callers such as the billboard
    // set the flag to skip it.
    if (!(clipFlags & ZClip::KeepBackFaces) && n >= 3 && FacesAway(current))
        return nullptr;
    return current;
}
