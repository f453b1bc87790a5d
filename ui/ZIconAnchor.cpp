/*
 * Turns anchor codes into layout flags and moves rectangles between the design layout and a real
 * screen. Relative subtracts the anchor's design position and Placed adds its position on the
 * screen, so both need the same flags.
 */
#include "ui/ZIconAnchor.h"

#include "ui/ZLayout.h"

namespace ZIconAnchor {

uint32_t Layout(int32_t code) {
    using namespace ZLayout;
    switch (code) {
        case LeftBottom:
            return Left | Bottom | PixelFlags;
        case RightTop:
            return Right | Top | PixelFlags;
        case RightBottom:
            return Right | Bottom | PixelFlags;
        case CentreMiddle:
            return Centre | Middle | PixelFlags;
        case LeftTop:
        default:
            return Left | Top | PixelFlags;
    }
}

ZRectF Relative(uint32_t layout, const ZRectF& r) {
    using namespace ZLayout;
    // Only the position changes: x 600 anchored right becomes 600 - 640 = -40, and the size is
    // kept.
    ZRectF out = r;
    if (layout & Centre)
        out.x -= DesignWidth / 2;
    else if (layout & Right)
        out.x -= DesignWidth;
    if (layout & Middle)
        out.y -= DesignHeight / 2;
    else if (layout & Bottom)
        out.y -= DesignHeight;
    return out;
}

ZRectF Placed(uint32_t layout, const ZRectF& r, float width, float height) {
    using namespace ZLayout;
    // On a screen 801 wide the right edge counts as 800, so a relative x of -40 lands at 760.
    const ZScreenSize even = ZScreenSize{width, height}.Even();
    const float baseX = (layout & Centre) ? even.width / 2 : (layout & Right) ? even.width : 0.0f;
    const float baseY = (layout & Middle)   ? even.height / 2
                        : (layout & Bottom) ? even.height
                                            : 0.0f;
    return ZRectF{baseX + r.x, baseY + r.y, r.width, r.height};
}

} // namespace ZIconAnchor
