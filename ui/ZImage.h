#pragma once

#include <cstdint>

#include "render/ZRenderer.h"
#include "ui/ZLayout.h"
#include "ui/ZScreenQuad.h"

class ZView;

// A texture with layout flags, drawn as whole or partial rectangles, optionally rotated; also
// draws untextured filled rectangles and lines.
class ZImage : public ZRenderObject {
  public:
    static constexpr uint32_t RedKeyFlags = 0xF800800; // colour key red 248, one mipmap level
    static constexpr uint32_t LineKind = 0x4000000;    // draw-flag kind: open strip

    int32_t texture = 0;
    uint32_t layout = ZLayout::Default;
    float halfTexelU = 0.0f, halfTexelV = 0.0f;

    explicit ZImage(ZRenderer* scene) : ZRenderObject(scene) {}
    ~ZImage() override;
    ZImage(const ZImage&) = delete;
    ZImage& operator=(const ZImage&) = delete;

    // Releases the old texture and loads the file as a texture; false when it does not load.
    bool Load(const char* path, uint32_t textureFlags);
    // The same with the red colour key.
    bool LoadKeyed(const char* path, uint32_t textureFlags) {
        return Load(path, textureFlags | RedKeyFlags);
    }
    void Release();

    // The source rectangle (texture coordinates 0-1) into the destination rectangle, placed as a
    // sprite; angle in degrees, 0 for none.
    void Draw(ZView* view, const ZRectF& source, const ZRectF& destination, uint32_t drawFlags,
              uint32_t colour, float angle = 0.0f) const;
    void DrawWhole(ZView* view, const ZRectF& destination, uint32_t drawFlags,
                   uint32_t colour) const {
        Draw(view, ZRectF{0, 0, 1, 1}, destination, drawFlags, colour);
    }
    void DrawRect(ZView* view, const ZRectF& rect, uint32_t drawFlags, uint32_t colour) const;
    void DrawLine(ZView* view, float x0, float y0, float x1, float y1, uint32_t drawFlags,
                  uint32_t colour) const;
};

// Sprite placement shared by images and title fonts: the destination from its anchors, units and
// clip window, with the texture cut in proportion to the clipping. False when nothing is drawn.
bool ZPlaceSprite(const ZView* view, uint32_t layout, const ZRectF& source,
                  const ZRectF& destination, float halfTexelU, float halfTexelV, ZScreenQuad& out);
