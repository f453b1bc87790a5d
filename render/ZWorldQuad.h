#pragma once

#include <cstdint>

class ZView;

// The flag word of the light effects: deferred, additive, depth tested but not written, so that
// patches, flares and puffs brighten what lies behind them without hiding one another.
uint32_t ZGlowDrawFlags(int32_t texture);

// A textured quad standing in the world: four corners in drawing order (texture corners
// (0,0), (1,0), (1,1), (0,1)), one colour. Clipped against the view, back faces kept.
void ZDrawWorldQuad(ZView* view, const float corners[4][3], uint32_t colour, uint32_t drawFlags);

// A quad centred on a point and facing the camera, turned by angle (radians) in the screen
// plane, half a side of halfSize.
void ZDrawTurnedSprite(ZView* view, const float* centre, float halfSize, float angle,
                       uint32_t colour, uint32_t drawFlags);

// A screen rectangle in pixels (left, top, right, bottom) with texture coordinates u0..u1,
// v0..v1, drawn in front of everything.
void ZDrawScreenQuad(ZView* view, float left, float top, float right, float bottom, uint32_t colour,
                     uint32_t drawFlags, float u0 = 0.0f, float v0 = 0.0f, float u1 = 1.0f,
                     float v1 = 1.0f);

// Colour bytes scaled by a factor in 0..1 (alpha kept).
uint32_t ZScaleColour(uint32_t argb, float factor);
