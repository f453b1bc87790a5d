/*
 * Draws a textured quad that faces the camera by laying its corners along the view's right and up
 * axes. Each draw builds four vertices on the stack, transforms them and hands them to the view as
 * one polygon. Between draws only the size, the anchor and the texture handle are kept, and the
 * handle is released through the renderer on destruction.
 */
#include "render/ZBillboard.h"

#include "devices/ZVideoDevice.h"
#include "render/ZView.h"

ZBillboard::~ZBillboard() {
    if (renderer && texture)
        renderer->ReleaseTextureByHandle(texture);
}

void ZBillboard::SetSize(float w, float h, float ax, float ay) {
    width = w;
    height = h;
    anchorX = ax;
    anchorY = ay;
}

void ZBillboard::Draw(ZView* view, const float* position, uint32_t colour,
                      uint32_t drawFlags) const {
    if (!view || !position)
        return;
    // Corners from the top-left, clockwise as seen by the camera.
    const float xs[4] = {-anchorX, width - anchorX, width - anchorX, -anchorX};
    // With the default size 32 x 32 and anchor 16, 16 the corners lie 16 units either side of
    // position.
    const float ys[4] = {anchorY, anchorY, anchorY - height, anchorY - height};
    const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
    ZVertex v[4];
    ZVertex* list[5];
    for (int k = 0; k < 4; ++k) {
        float p[3];
        for (int c = 0; c < 3; ++c)
            p[c] = position[c] + view->right[c] * xs[k] + view->up[c] * ys[k];
        v[k] = ZVertex{};
        view->TransformPoint(p, v[k]);
        view->ComputeOutcode(v[k]);
        v[k].colour = colour;
        v[k].u = us[k];
        v[k].v = vs[k];
        list[k] = &v[k];
    }
    // The list carries no count; this null entry marks its end.
    list[4] = nullptr;
    view->DrawPolygon(list, 1u << 4 /* keep back faces */, drawFlags | uint32_t(texture));
}
