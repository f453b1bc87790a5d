/*
 * Turns a destination rectangle into a clipped screen quad and draws it with a texture, a colour
 * and flags. ZPlaceSprite does the placing for Draw and DrawRect, which draw only when it returns
 * true; lines are scaled separately and are not cut here. Load sets the texture handle and its
 * half-texel offsets together and Release resets them together, because Draw uses both.
 */
#include "ui/ZImage.h"

#include <algorithm>
#include <cmath>

#include "devices/ZVideoDevice.h"
#include "render/ZView.h"

namespace {

// Only whole, even sizes pass: 32 does, 33 and 32.5 do not.
bool EvenPixels(float size) {
    return size == std::floor(size) && std::fmod(size, 2.0f) == 0.0f;
}

} // namespace

bool ZPlaceSprite(const ZView* view, uint32_t layout, const ZRectF& source,
                  const ZRectF& destination, float halfTexelU, float halfTexelV, ZScreenQuad& out) {
    using namespace ZLayout;
    // An 801 pixel wide view counts as 800 here, so the centre W / 2 falls on a whole pixel.
    const ZScreenSize size = ZScreenSize::Of(view).Even();
    const float W = size.width, H = size.height;
    const float baseX = (layout & Centre) ? W / 2 : (layout & Right) ? W : 0.0f;
    const float baseY = (layout & Middle) ? H / 2 : (layout & Bottom) ? H : 0.0f;
    const bool pixelPos = layout & PixelPos, pixelSize = layout & PixelSize;
    // On a view 1280 wide, a right-anchored x of -100 lands at 1080 in design units and at 1180
    // with PixelPos.
    const float x = baseX + (pixelPos ? destination.x : destination.x * W / DesignWidth);
    const float y = baseY + (pixelPos ? destination.y : destination.y * H / DesignHeight);
    const float w = pixelSize ? destination.width : destination.width * W / DesignWidth;
    const float h = pixelSize ? destination.height : destination.height * H / DesignHeight;

    ZRectF window{0, 0, W, H};
    // Centre alone narrows the window on both axes: on 1280 x 960 it spans 320 to 960 and 240 to
    // 720.
    if (layout & Centre)
        window = ZRectF{(W - DesignWidth) / 2, (H - DesignHeight) / 2, DesignWidth, DesignHeight};
    const float left = std::max(x, window.x), top = std::max(y, window.y);
    const float right = std::min(x + w, window.x + window.width);
    const float bottom = std::min(y + h, window.y + window.height);
    if (right - left < 0 || bottom - top < 0)
        return false;

    float u0 = source.x, v0 = source.y;
    float u1 = source.x + source.width, v1 = source.y + source.height;
    const bool cutX = left != x || right != x + w, cutY = top != y || bottom != y + h;
    if (cutX && w != 0) {
        const float du = u1 - u0;
        // The right edge is computed first because both formulas need the uncut u0. For x -10 and
        // width 40 cut at 0, u from 0 to 1 becomes 0.25 to 1.
        u1 = u0 + du * (right - x) / w;
        u0 = u0 + du * (left - x) / w;
    }
    if (cutY && h != 0) {
        const float dv = v1 - v0;
        v1 = v0 + dv * (bottom - y) / h;
        v0 = v0 + dv * (top - y) / h;
    }
    // The half-texel shift applies per axis, and only where nothing was cut and the size is even.
    if (!cutX && EvenPixels(right - left)) {
        u0 += halfTexelU;
        u1 += halfTexelU;
    }
    if (!cutY && EvenPixels(bottom - top)) {
        v0 += halfTexelV;
        v1 += halfTexelV;
    }
    out = ZScreenQuad::Upright(left, top, right - left, bottom - top, u0, v0, u1, v1);
    return true;
}

ZImage::~ZImage() {
    Release();
}

void ZImage::Release() {
    if (texture && renderer)
        renderer->ReleaseTextureByHandle(texture);
    texture = 0;
    halfTexelU = halfTexelV = 0.0f;
}

bool ZImage::Load(const char* path, uint32_t textureFlags) {
    Release();
    // The old texture is already gone at this point, so a failed load leaves the image empty.
    if (!renderer || !path)
        return false;
    texture = renderer->LoadTexture(path, textureFlags);
    if (!texture)
        return false;
    const int32_t w = renderer->GetTextureWidth(texture), h = renderer->GetTextureHeight(texture);
    halfTexelU = w > 0 ? 0.5f / float(w) : 0.0f;
    halfTexelV = h > 0 ? 0.5f / float(h) : 0.0f;
    return true;
}

void ZImage::Draw(ZView* view, const ZRectF& source, const ZRectF& destination, uint32_t drawFlags,
                  uint32_t colour, float angle) const {
    ZScreenQuad quad;
    if (!ZPlaceSprite(view, layout, source, destination, halfTexelU, halfTexelV, quad))
        return;
    // The turning point comes from the corners of the clipped quad, not from the full destination.
    if (angle != 0.0f)
        quad.Rotate(angle, (quad.x[0] + quad.x[1]) / 2, (quad.y[0] + quad.y[2]) / 2);
    quad.Draw(view, colour, drawFlags | (uint32_t(texture) & ZDraw::TextureMask));
}

void ZImage::DrawRect(ZView* view, const ZRectF& rect, uint32_t drawFlags, uint32_t colour) const {
    ZScreenQuad quad;
    // The texture bits are masked out of the caller's flags below, so the empty source rectangle
    // does not matter.
    if (!ZPlaceSprite(view, layout, ZRectF{}, rect, 0.0f, 0.0f, quad))
        return;
    quad.Draw(view, colour, drawFlags & ~ZDraw::TextureMask);
}

void ZImage::DrawLine(ZView* view, float x0, float y0, float x1, float y1, uint32_t drawFlags,
                      uint32_t colour) const {
    if (!view)
        return;
    // Lines use the exact view size, not the even one that sprites use.
    const ZScreenSize size = ZScreenSize::Of(view);
    ZVertex ends[2] = {};
    ZVertex* list[3] = {&ends[0], &ends[1], nullptr};
    const float xs[2] = {x0, x1}, ys[2] = {y0, y1};
    for (int i = 0; i < 2; ++i) {
        ends[i].sx = ZLineX(layout, xs[i], size.width);
        ends[i].sy = ZLineY(layout, ys[i], size.height);
        ends[i].rhw = 1.0f;
        ends[i].colour = colour;
    }
    view->DrawPolygon(list, ZClip::Inside, drawFlags | LineKind);
}
