/*
 * Builds, turns and draws textured four-cornered shapes given directly in screen positions.
 * Corners stay in the order set by Upright, and Draw hands them on in that order.
 */
#include "ui/ZScreenQuad.h"

#include "devices/ZVertex.h"
#include "foundation/ZTables.h"
#include "render/ZView.h"

namespace {
// 360 degrees come to about 131072 units, and 90 degrees to 32768.
constexpr float UnitsPerDegree = 364.0889f;
}

ZScreenQuad ZScreenQuad::Upright(float x, float y, float w, float h, float u0, float v0, float u1,
                                 float v1) {
    return ZScreenQuad{
        {x, x + w, x + w, x}, {y, y, y + h, y + h}, {u0, u1, u1, u0}, {v0, v0, v1, v1}};
}

void ZScreenQuad::Rotate(float degrees, float cx, float cy) {
    ZBuildSharedTables();
    const float units = degrees * UnitsPerDegree;
    const float s = ZSinOf(units), c = ZCosOf(units);
    for (int i = 0; i < 4; ++i) {
        // Both distances are taken before x[i] is overwritten, because the new y needs the old x
        // as well.
        const float dx = x[i] - cx, dy = y[i] - cy;
        x[i] = cx + c * dx + s * dy;
        y[i] = cy + s * dx - c * dy;
    }
}

void ZScreenQuad::Draw(ZView* view, uint32_t colour, uint32_t drawFlags) const {
    if (!view)
        return;
    ZVertex corners[4] = {};
    // The fifth entry stays null; only four corners are filled in.
    ZVertex* list[5] = {};
    for (int i = 0; i < 4; ++i) {
        ZVertex& p = corners[i];
        p.sx = x[i];
        p.sy = y[i];
        p.sz = 0.0f;
        p.rhw = 1.0f;
        p.colour = colour;
        p.u = u[i];
        p.v = v[i];
        list[i] = &p;
    }
    view->DrawPolygon(list, ZClip::Inside, drawFlags);
}
