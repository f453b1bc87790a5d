/*
 * Converts text and line positions from the 640 x 480 design screen to view pixels, one axis at a
 * time, and supplies the screen size that placement works with. Without the matching flag a
 * position passes through unchanged.
 */
#include "ui/ZLayout.h"

#include <cmath>

#include "render/ZView.h"

ZScreenSize ZScreenSize::Of(const ZView* view) {
    ZScreenSize size;
    if (view) {
        size.width = view->width;
        size.height = view->height;
    }
    return size;
}

ZScreenSize ZScreenSize::Even() const {
    ZScreenSize even;
    // The cast drops the fraction and the mask clears the lowest bit, so 1025.5 becomes 1024.
    even.width = float(int32_t(width) & ~1);
    even.height = float(int32_t(height) & ~1);
    return even;
}

float ZTextX(uint32_t flags, float x, float width) {
    if (!(flags & ZLayout::AnchorText))
        return x;
    // The first flag set wins, in the order Left, Centre, Right.
    if (flags & ZLayout::Left)
        return x * width / ZLayout::DesignWidth;
    if (flags & ZLayout::Centre)
        return x * width / ZLayout::DesignWidth + width / 2;
    // Measured inwards: at width 1280, x 10 gives 1260.
    if (flags & ZLayout::Right)
        return width - x * width / ZLayout::DesignWidth;
    return x;
}

float ZTextY(uint32_t flags, float y, float height) {
    if (!(flags & ZLayout::AnchorText))
        return y;
    if (flags & ZLayout::Top)
        return y * height / ZLayout::DesignHeight;
    if (flags & ZLayout::Middle)
        return y * height / ZLayout::DesignHeight + height / 2;
    if (flags & ZLayout::Bottom)
        return height - y * height / ZLayout::DesignHeight;
    return y;
}

float ZLineX(uint32_t flags, float x, float width) {
    return (flags & ZLayout::ScaleLines) ? x * width / ZLayout::DesignWidth : x;
}

float ZLineY(uint32_t flags, float y, float height) {
    return (flags & ZLayout::ScaleLines) ? y * height / ZLayout::DesignHeight : y;
}
