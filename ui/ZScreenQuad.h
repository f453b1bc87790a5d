#pragma once

#include <cstdint>

class ZView;

// A rectangle of the interface: a position and a size (pixels, design units or texture
// coordinates, as its use says).
struct ZRectF {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

// Four screen corners (top left, top right, bottom right, bottom left) with their texture
// coordinates.
struct ZScreenQuad {
    float x[4], y[4], u[4], v[4];

    // An upright quad from (x, y), size w x h, texture from (u0, v0) to (u1, v1).
    static ZScreenQuad Upright(float x, float y, float w, float h, float u0, float v0, float u1,
                               float v1);
    // Turns the corners about (cx, cy) by an angle in degrees, through the engine's tables:
    // x' = cx + cos a (x - cx) + sin a (y - cy), y' = cy + sin a (x - cx) - cos a (y - cy).
    void Rotate(float degrees, float cx, float cy);
    // Hands the quad to the view's polygon operation as an inside (unclipped) polygon at depth 0.
    void Draw(ZView* view, uint32_t colour, uint32_t drawFlags) const;
};
