/*
 * Builds four-vertex polygons for light effects and overlays and hands them to the view's
 * DrawPolygon as null-terminated pointer lists. World quads go through the view's transform and
 * may be clipped; turned sprites become world quads first, and screen quads skip both steps.
 */
#include "render/ZWorldQuad.h"

#include <algorithm>
#include <cmath>

#include "devices/ZVideoDevice.h"
#include "render/ZView.h"

// The texture number shares the word with the flags, so it must fit in the bits they leave free.
uint32_t ZGlowDrawFlags(int32_t texture) {
    return uint32_t(texture) | ZDraw::Depth(ZDraw::DepthLessEqual) | ZDraw::Deferred |
           ZDraw::Blend(ZDraw::BlendAdd) | ZDraw::NoDepthWrite;
}

void ZDrawWorldQuad(ZView* view, const float corners[4][3], uint32_t colour, uint32_t drawFlags) {
    if (!view || !view->device)
        return;
    const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
    ZVertex v[4];
    ZVertex* list[5];
    for (int k = 0; k < 4; ++k) {
        v[k] = ZVertex{};
        // The transform must come first, because the outcode is computed from the camera-space
        // position it stores.
        view->TransformPoint(corners[k], v[k]);
        view->ComputeOutcode(v[k]);
        v[k].colour = colour;
        v[k].u = us[k];
        v[k].v = vs[k];
        list[k] = &v[k];
    }
    list[4] = nullptr;
    view->DrawPolygon(list, ZClip::KeepBackFaces, drawFlags);
}

void ZDrawTurnedSprite(ZView* view, const float* centre, float halfSize, float angle,
                       uint32_t colour, uint32_t drawFlags) {
    // Written as a negated comparison so that a NaN size is refused too.
    if (!view || !centre || !(halfSize > 0.0f))
        return;
    // With halfSize 2 and angle 0 the first corner is (-2, 2); a quarter turn makes c 0 and s 2
    // and moves it to (-2, -2), counter-clockwise as seen along right and up.
    const float c = std::cos(angle) * halfSize, s = std::sin(angle) * halfSize;
    // Corner offsets (-1, 1), (1, 1), (1, -1), (-1, -1) turned by the angle.
    const float ox[4] = {-c - s, c - s, c + s, -c + s};
    const float oy[4] = {-s + c, s + c, s - c, -s - c};
    float corners[4][3];
    for (int k = 0; k < 4; ++k)
        for (int a = 0; a < 3; ++a)
            corners[k][a] = centre[a] + view->right[a] * ox[k] + view->up[a] * oy[k];
    ZDrawWorldQuad(view, corners, colour, drawFlags);
}

void ZDrawScreenQuad(ZView* view, float left, float top, float right, float bottom, uint32_t colour,
                     uint32_t drawFlags, float u0, float v0, float u1, float v1) {
    if (!view || !view->device)
        return;
    const float xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
    const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    ZVertex v[4];
    ZVertex* list[5];
    for (int k = 0; k < 4; ++k) {
        v[k] = ZVertex{};
        v[k].sx = xs[k];
        v[k].sy = ys[k];
        // Depth 0 with the same rhw at all four corners keeps the quad flat, so its texture is
        // spread evenly.
        v[k].sz = 0.0f;
        v[k].rhw = 1.0f;
        v[k].z = 1.0f;
        v[k].colour = colour;
        v[k].u = us[k];
        v[k].v = vs[k];
        list[k] = &v[k];
    }
    list[4] = nullptr;
    view->DrawPolygon(list, ZClip::Inside, drawFlags);
}

// A NaN or infinite factor counts as 0. Clamping to 1 keeps each channel within its byte, so none
// spills into its neighbour. Halves round up: 0x80FF4001 at 0.5 gives 0x80802001.
uint32_t ZScaleColour(uint32_t argb, float factor) {
    const float f = std::isfinite(factor) ? std::clamp(factor, 0.0f, 1.0f) : 0.0f;
    auto channel = [&](int shift) {
        return uint32_t(std::lround(float((argb >> shift) & 0xFF) * f)) << shift;
    };
    return (argb & 0xFF000000u) | channel(16) | channel(8) | channel(0);
}
