#pragma once

#include <cstdint>

#include "ui/ZScreenQuad.h"

// The anchors of the icon and rectangle tables: a code of the file, the layout flags it stands
// for (always with positions and sizes in pixels) and the position kept relative to the anchor.
namespace ZIconAnchor {
constexpr int32_t LeftTop = 0;
constexpr int32_t LeftBottom = 1;
constexpr int32_t RightTop = 2;
constexpr int32_t RightBottom = 3;
constexpr int32_t CentreMiddle = 4;
constexpr uint32_t PixelFlags = 0x280;

// Layout flags of an anchor code; an unknown code anchors at the left top.
uint32_t Layout(int32_t code);
// A rectangle of the 640 x 480 layout (pixels) moved to be relative to its anchor.
ZRectF Relative(uint32_t layout, const ZRectF& onLayout);
// A relative rectangle placed on a screen of width x height (rounded down to even) in pixels,
// as sprites are placed.
ZRectF Placed(uint32_t layout, const ZRectF& relative, float width, float height);
} // namespace ZIconAnchor
