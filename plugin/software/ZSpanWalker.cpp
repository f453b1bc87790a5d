/*
 * Rasterises polygons and lines into a 16-bit colour buffer, with a depth buffer for the polygons.
 * DrawPolygon turns the vertices into 16.16 fixed point, then walks two sides down from the
 * topmost vertex, one each way round the list, and Span fills each row between them. Span clips to
 * the picture's width and hands the row to Dispatch, which picks the SpanLoop built for the
 * current mode, blending and pixel layout. The texture, light map, mode and blending are members
 * set by DrawPolygon and read further down, so one walker can draw only one polygon at a time.
 * SetLayout builds the light tables and must run again whenever the pixel layout changes.
 */
#include "plugin/software/ZSpanWalker.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int64_t One = 65536;

// Rounded 16.16 value of a float.
int64_t Fixed(double value) {
    // Adding a half and taking the floor rounds halves upwards for negative values too, so the
    // rounding does not change direction at zero: 1.5 becomes 98304.
    return static_cast<int64_t>(std::floor(value * One + 0.5));
}

float Bounded(float value, float limit) {
    if (!(value > -limit)) // also catches NaN
        return -limit;
    return value < limit ? value : limit;
}

// The shift rounds towards minus infinity, so halves go up on both sides of zero: 2.5 (163840)
// gives 3 and -0.5 (-32768) gives 0.
int RoundToPixel(int64_t fixed) {
    return static_cast<int>((fixed + One / 2) >> 16);
}

} // namespace

ZSpanWalker::ZSpanWalker(const ZPixelLayout& initial) {
    SetLayout(initial);
}

// Builds one table per channel with the product of every texel and light value, so that lighting a
// pixel needs three lookups and no multiplication. The texel value is the high part of the index
// and the light value the low part; Modulate and SpanLoop build their indices in the same order.
void ZSpanWalker::SetLayout(const ZPixelLayout& newLayout) {
    layout = newLayout;
    for (int c = 0; c < 3; ++c) {
        const int bits = layout.Width(c);
        const int size = 1 << bits;
        modulate[c].assign(static_cast<size_t>(size) * size, 0);
        // Entries hold the product already in its place in the pixel.
        for (int a = 0; a < size; ++a) {
            for (int b = 0; b < size; ++b) {
                // Dividing by 256 keeps the product within 8 bits: factors of 255 give 254, which
                // a 5-bit channel shifts down to 31, its full value.
                uint32_t product =
                    ZPixelLayout::Widen(a, bits) * ZPixelLayout::Widen(b, bits) / 256;
                modulate[c][static_cast<size_t>(a) * size + b] =
                    static_cast<uint16_t>((product >> (8 - bits)) << layout.Position(c));
            }
        }
    }
}

uint16_t ZSpanWalker::Modulate(uint32_t texel, uint32_t light) const {
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        const int bits = layout.Width(c);
        uint32_t a = layout.Field(texel, c), b = layout.Field(light, c);
        out |= modulate[c][(a << bits) | b];
    }
    return static_cast<uint16_t>(out);
}

// Rounds as RoundToPixel does, halves upwards, so 10.5 belongs to row 11. The bound comes first
// because converting a NaN or a huge float to int is undefined.
int ZSpanWalker::Row(float y) {
    return static_cast<int>(std::floor(Bounded(y, MaxCoordinate) + 0.5f));
}

// Moves a side from row y to row to, with the same result as the row-by-row stepping in
// DrawPolygon, so a picture drawn in bands gets the same values as one drawn whole. The side's
// values must belong to row y on entry. With an edge ending at row 14, going from 10 to 20 first
// adds 4 steps, then loads the next edge at row 14 and adds one step to reach 15. False means that
// the side ran out of edges first.
bool ZSpanWalker::Advance(Side& side, int y, int to, int count) const {
    while (y < to) {
        if (y + 1 > side.yEnd) {
            if (!NextEdge(side, count))
                return false;
            for (int q = 0; q < QCount; ++q)
                side.value[q] += side.step[q];
            ++y;
            continue;
        }
        // Whole rows of the same edge at once: n additions of the step are one product.
        const int64_t n = std::min(to, side.yEnd) - y;
        for (int q = 0; q < QCount; ++q)
            side.value[q] += side.step[q] * n;
        y += static_cast<int>(n);
    }
    return true;
}

// Loads the next edge that goes down, with the values of its upper vertex and the change per row.
// The caller must stand on that vertex's row and add a step itself to reach the next one.
// Reloading the exact vertex values also drops the rounding error gathered along the previous
// edge. The remaining counter ends the search after one trip round the polygon.
bool ZSpanWalker::NextEdge(Side& side, int count) const {
    while (side.remaining > 0) {
        int next = side.cur + side.dir;
        if (next < 0)
            next += count;
        else if (next >= count)
            next -= count;
        --side.remaining;
        const int y0 = vertexY[side.cur], y1 = vertexY[next];
        if (y1 < y0)
            return false; // this side turns upwards: it has reached the bottom
        if (y1 == y0) {
            side.cur = next; // horizontal edges add nothing to a side
            continue;
        }
        // Equal and rising rows were dealt with above, so dy is at least 1 and the division is
        // defined.
        const int64_t dy = y1 - y0;
        for (int q = 0; q < QCount; ++q) {
            side.value[q] = fixedValue[side.cur][q];
            side.step[q] = (fixedValue[next][q] - fixedValue[side.cur][q]) / dy;
        }
        side.cur = next;
        side.yEnd = y1;
        return true;
    }
    return false;
}

uint64_t ZSpanWalker::DrawPolygon(const ZSpanTarget& target, ZVertex* const* vertices,
                                  ZTexelBlock tex, ZTexelBlock light, bool additive,
                                  uint32_t bias) {
    if (!vertices || !target.colour || !target.depth || target.width <= 0 || target.height <= 0)
        return 0;
    int count = 0;
    // The list ends with a null pointer. Longer lists than MaxVertices are refused before anything
    // is written to vertexY and fixedValue, which are indexed by vertex.
    while (vertices[count]) {
        if (++count > MaxVertices)
            return 0;
    }
    if (count == 0)
        return 0;

    // A light map alone takes the texture's place, and with it its own coordinates.
    const bool lightOnly = !tex && light;
    // The swap must come before the mode is chosen: light is then empty, so the polygon is drawn
    // as plain ModeTexture, while lightOnly makes QU and QV take the lu and lv coordinates.
    if (lightOnly)
        std::swap(tex, light);
    texture = tex;
    lightMap = light;
    mode = light ? ModeLightMap : (tex ? ModeTexture : ModeColour);
    // Coordinates are scaled by each block's size less one.
    const double uScale = tex.Width() - 1, vScale = tex.Height() - 1;
    // With a 128-texel side the factor is 127, so a coordinate of 1 lands on the last texel
    // instead of wrapping round to texel 0.
    const double luScale = light.Width() - 1, lvScale = light.Height() - 1;
    additiveMode = additive;

    // Depth is 16.16 with 4096 units for each 1.0 of sz, on top of the bias. A bias of 61440 with
    // sz = 1 would make 65536, which the clamp below holds at 65535.
    const int64_t depthBase = static_cast<int64_t>(bias) << 16;
    const int64_t depthMax = int64_t(0xFFFF) << 16;
    int top = 0, topY = 0, bottomY = 0;
    for (int i = 0; i < count; ++i) {
        const ZVertex& p = *vertices[i];
        const float x = Bounded(p.sx, MaxCoordinate);
        const float y = Bounded(p.sy, MaxCoordinate);
        vertexY[i] = Row(y);
        int64_t* f = fixedValue[i];
        f[QX] = Fixed(x);
        // The depth is clamped to what 16 bits hold: z = 1 at the first bias would wrap to 0.
        f[QZ] = std::clamp<int64_t>(depthBase + Fixed(double(Bounded(p.sz, 16.0f)) * 4096.0), 0,
                                    depthMax);
        f[QU] = Fixed(double(Bounded(lightOnly ? p.lu : p.u, 1.0e6f)) * uScale);
        f[QV] = Fixed(double(Bounded(lightOnly ? p.lv : p.v, 1.0e6f)) * vScale);
        f[QLU] = Fixed(double(Bounded(p.lu, 1.0e6f)) * luScale);
        f[QLV] = Fixed(double(Bounded(p.lv, 1.0e6f)) * lvScale);
        // Colour channels become 16.16 values from 0 to 255. Interpolation stays between its end
        // values, since the steps are truncated towards zero, so the loop can shift them without
        // clamping.
        f[QR] = int64_t((p.colour >> 16) & 0xFF) << 16;
        f[QG] = int64_t((p.colour >> 8) & 0xFF) << 16;
        f[QB] = int64_t(p.colour & 0xFF) << 16;
        if (i == 0 || vertexY[i] < topY) {
            top = i;
            topY = vertexY[i];
        }
        if (i == 0 || vertexY[i] > bottomY)
            bottomY = vertexY[i];
    }
    const int firstRow = std::max(target.firstRow, 0);
    // Both limits are inclusive: the polygon's bottom row is drawn, and the band ends with lastRow
    // itself. Together with firstRow this keeps the row offsets in Span inside the buffers.
    const int lastRow = std::min({bottomY, target.height - 1, target.lastRow});
    if (topY > lastRow || bottomY < firstRow)
        return 0;

    // Without this case both sides would find only horizontal edges and nothing would be drawn. A
    // single vertex also comes here and gives one pixel.
    if (topY == bottomY) {
        // A polygon flat on one scan line: one span from its leftmost to its rightmost vertex.
        int left = 0, right = 0;
        for (int i = 1; i < count; ++i) {
            if (fixedValue[i][QX] < fixedValue[left][QX])
                left = i;
            if (fixedValue[i][QX] > fixedValue[right][QX])
                right = i;
        }
        return Span(target, topY, fixedValue[left], fixedValue[right]);
    }

    // The sides may turn out either way round, as Span swaps its ends when needed; the winding of
    // the polygon therefore does not matter.
    Side a, b;
    a.dir = -1;
    b.dir = 1;
    a.cur = b.cur = top;
    a.remaining = b.remaining = count - 1;
    if (!NextEdge(a, count) || !NextEdge(b, count))
        return 0;
    // Rows above the picture or the band are not drawn: the sides go straight to the first row
    // that is.
    const int startRow = std::max(topY, firstRow);
    if (startRow > topY &&
        (!Advance(a, topY, startRow, count) || !Advance(b, topY, startRow, count)))
        return 0;
    uint64_t drawn = 0;
    for (int y = startRow; y <= lastRow; ++y) {
        drawn += Span(target, y, a.value, b.value);
        // The bottom row must leave before the step below, where the sides have no further edge to
        // load.
        if (y == bottomY)
            break;
        for (Side* side : {&a, &b}) {
            // An edge's last row is the upper vertex's row of the next one. NextEdge loads the
            // values for that row, and the step after it brings them to y + 1. A side that turns
            // upwards ends the polygon here, with the rows so far kept.
            if (y + 1 > side->yEnd) {
                if (!NextEdge(*side, count))
                    return drawn;
            }
            for (int q = 0; q < QCount; ++q)
                side->value[q] += side->step[q];
        }
    }
    return drawn;
}

uint64_t ZSpanWalker::Span(const ZSpanTarget& target, int y, const int64_t* left,
                           const int64_t* right) {
    int xl = RoundToPixel(left[QX]);
    int xr = RoundToPixel(right[QX]);
    // Only the local pointers are exchanged; the sides keep their own values for the next row.
    if (xl > xr) {
        std::swap(xl, xr);
        std::swap(left, right);
    }
    if (xr < 0 || xl >= target.width)
        return 0;
    // The steps come from the full width, before clipping, so cutting the span does not change its
    // gradients. For columns -3 to 7, n is 10, and the start moves on by 3 steps to column 0. A
    // span one pixel wide gets zero steps, which avoids dividing by zero.
    const int64_t n = xr - xl;
    int64_t start[QCount], step[QCount];
    for (int q = QZ; q < QCount; ++q) {
        start[q] = left[q];
        step[q] = n > 0 ? (right[q] - left[q]) / n : 0;
    }
    if (xl < 0) {
        for (int q = QZ; q < QCount; ++q)
            start[q] += step[q] * -static_cast<int64_t>(xl);
        xl = 0;
    }
    if (xr >= target.width)
        xr = target.width - 1;

    // Texture coordinates only matter modulo the block's size (at most 256 texels), so they
    // run in wrapping 32-bit arithmetic; depth stays inside 0..0xFFFF.FFFF by construction.
    SpanArgs s;
    // Colour and depth share one offset, so both buffers must have rows of exactly target.width
    // entries.
    const size_t offset = static_cast<size_t>(y) * target.width + xl;
    s.colour = target.colour + offset;
    s.depth = target.depth + offset;
    s.count = xr - xl + 1;
    s.z = static_cast<uint32_t>(start[QZ]);
    s.dz = static_cast<uint32_t>(step[QZ]);
    s.u = static_cast<uint32_t>(start[QU]);
    s.v = static_cast<uint32_t>(start[QV]);
    s.du = static_cast<uint32_t>(step[QU]);
    s.dv = static_cast<uint32_t>(step[QV]);
    s.lu = static_cast<uint32_t>(start[QLU]);
    s.lv = static_cast<uint32_t>(start[QLV]);
    s.dlu = static_cast<uint32_t>(step[QLU]);
    s.dlv = static_cast<uint32_t>(step[QLV]);
    s.r = static_cast<int32_t>(start[QR]);
    s.g = static_cast<int32_t>(start[QG]);
    s.b = static_cast<int32_t>(start[QB]);
    s.dr = static_cast<int32_t>(step[QR]);
    s.dg = static_cast<int32_t>(step[QG]);
    s.db = static_cast<int32_t>(step[QB]);
    s.texture = texture.texels;
    s.lightMap = lightMap.texels;
    s.uMask = static_cast<uint32_t>(texture.Width() - 1);
    s.vMask = static_cast<uint32_t>(texture.Height() - 1);
    s.uShift = texture.widthShift;
    s.luMask = static_cast<uint32_t>(lightMap.Width() - 1);
    s.lvMask = static_cast<uint32_t>(lightMap.Height() - 1);
    s.luShift = lightMap.widthShift;

    if (layout.IsDefault555())
        return Dispatch<true>(s);
    return Dispatch<false>(s);
}

template <bool k555> uint64_t ZSpanWalker::Dispatch(const SpanArgs& s) const {
    // The choice is made once per span, which leaves the pixel loop without tests for mode or
    // blending. The numbering gives each mode an even case for opaque and an odd one for additive
    // drawing.
    switch (mode * 2 + (additiveMode ? 1 : 0)) {
        case ModeColour * 2:
            return SpanLoop<ModeColour, false, k555>(s);
        case ModeColour * 2 + 1:
            return SpanLoop<ModeColour, true, k555>(s);
        case ModeTexture * 2:
            return SpanLoop<ModeTexture, false, k555>(s);
        case ModeTexture * 2 + 1:
            return SpanLoop<ModeTexture, true, k555>(s);
        case ModeLightMap * 2:
            return SpanLoop<ModeLightMap, false, k555>(s);
        default:
            return SpanLoop<ModeLightMap, true, k555>(s);
    }
}

namespace {

inline uint32_t TexelIndex(uint32_t u, uint32_t v, uint32_t uMask, uint32_t vMask,
                           uint32_t uShift) {
    // The masks wrap coordinates and work only because block sides are powers of two. In a block
    // 128 wide and 128 high, u = 130 and v = 2 give (2 << 7) | 2 = 258; u = -1 wraps to column
    // 127.
    return (((v >> 16) & vMask) << uShift) | ((u >> 16) & uMask);
}

} // namespace

template <int kMode, bool kAdditive, bool k555>
uint64_t ZSpanWalker::SpanLoop(const SpanArgs& a) const {
    uint16_t* colour = a.colour;
    uint16_t* depth = a.depth;
    uint32_t z = a.z, u = a.u, v = a.v, lu = a.lu, lv = a.lv;
    int32_t r = a.r, g = a.g, b = a.b;
    const int n = a.count;
    uint64_t drawn = 0;

    // The usual 5-5-5 layout gets constant shifts; any other reads them from the layout.
    const int widthR = k555 ? 5 : layout.Width(ZPixelLayout::Red);
    const int widthG = k555 ? 5 : layout.Width(ZPixelLayout::Green);
    const int widthB = k555 ? 5 : layout.Width(ZPixelLayout::Blue);
    const int posR = k555 ? 10 : layout.Position(ZPixelLayout::Red);
    const int posG = k555 ? 5 : layout.Position(ZPixelLayout::Green);
    const int posB = k555 ? 0 : layout.Position(ZPixelLayout::Blue);
    const uint32_t fieldR = (1u << widthR) - 1, fieldG = (1u << widthG) - 1,
                   fieldB = (1u << widthB) - 1;
    const uint16_t* modR = modulate[0].data();
    const uint16_t* modG = modulate[1].data();
    const uint16_t* modB = modulate[2].data();
    const uint32_t uMask = a.uMask, vMask = a.vMask, uShift = a.uShift;
    const uint32_t luMask = a.luMask, lvMask = a.lvMask, luShift = a.luShift;

    for (int i = 0; i < n; ++i) {
        const uint32_t newDepth = z >> 16;
        // Smaller depth is nearer, and equal depth passes, so a later polygon covers an earlier
        // one in the same place. Additive pixels write their depth as well.
        if (depth[i] >= newDepth) {
            depth[i] = static_cast<uint16_t>(newDepth);
            uint32_t pixel;
            if constexpr (kMode == ModeColour) {
                // A channel holds 8 whole bits above 16 fraction bits, so shifting by 24 less the
                // field width keeps its top bits: 255 << 16 shifted by 19 gives 31.
                pixel = ((static_cast<uint32_t>(r) >> (24 - widthR)) << posR) |
                        ((static_cast<uint32_t>(g) >> (24 - widthG)) << posG) |
                        ((static_cast<uint32_t>(b) >> (24 - widthB)) << posB);
            } else if constexpr (kMode == ModeTexture) {
                pixel = a.texture[TexelIndex(u, v, uMask, vMask, uShift)];
            } else {
                const uint32_t t = a.texture[TexelIndex(u, v, uMask, vMask, uShift)];
                const uint32_t l = a.lightMap[TexelIndex(lu, lv, luMask, lvMask, luShift)];
                pixel =
                    uint32_t(modR[(((t >> posR) & fieldR) << widthR) | ((l >> posR) & fieldR)]) |
                    uint32_t(modG[(((t >> posG) & fieldG) << widthG) | ((l >> posG) & fieldG)]) |
                    uint32_t(modB[(((t >> posB) & fieldB) << widthB) | ((l >> posB) & fieldB)]);
            }
            if constexpr (kAdditive) {
                if constexpr (k555) {
                    // Carries out of blue, green and red land on bits 5, 10 and 15.
                    const uint32_t sum = (pixel & 0x7BDE) + (colour[i] & 0x7BDE);
                    const uint32_t carries = sum & 0x8420;
                    // The masks clear each channel's lowest bit, leaving room for the carry of the
                    // channel below. A carry less itself shifted by 5 fills the overflowed channel
                    // with ones: blue 20 + 20 = 40 leaves carry 32, and 32 - 1 = 31 saturates it.
                    // Without a carry nothing is added, so 10 + 4 stays 14.
                    pixel = (sum & 0x7BDE) | (carries - (carries >> 5));
                } else {
                    pixel = layout.AddSaturate(pixel, colour[i]);
                }
            }
            colour[i] = static_cast<uint16_t>(pixel);
            ++drawn;
        }
        // The steps are taken for hidden pixels too, otherwise the values would no longer match
        // the column.
        z += a.dz;
        if constexpr (kMode == ModeColour) {
            r += a.dr;
            g += a.dg;
            b += a.db;
        } else {
            u += a.du;
            v += a.dv;
            if constexpr (kMode == ModeLightMap) {
                lu += a.dlu;
                lv += a.dlv;
            }
        }
    }
    return drawn;
}

// Draws a white line with both end points included. It neither tests nor writes depth, so it shows
// over whatever is already drawn.
void ZSpanWalker::DrawLine(const ZSpanTarget& target, const ZVertex& from, const ZVertex& to) {
    if (!target.colour || target.width <= 0 || target.height <= 0)
        return;
    const int64_t x0 = Fixed(Bounded(from.sx, MaxCoordinate));
    const int64_t y0 = Fixed(Bounded(from.sy, MaxCoordinate));
    const int64_t x1 = Fixed(Bounded(to.sx, MaxCoordinate));
    const int64_t y1 = Fixed(Bounded(to.sy, MaxCoordinate));
    const int64_t dx = x1 - x0, dy = y1 - y0;
    // The longer axis sets the number of steps, so neither coordinate moves more than about a
    // pixel at a time and the line has no gaps. From (0, 0) to (10, 4) there are 10 steps of 65536
    // and 26214; the last y is 262140, which rounds to 4. Zero steps draw a single point.
    const int64_t steps = std::max(std::llabs(RoundToPixel(x1) - RoundToPixel(x0)),
                                   std::llabs(RoundToPixel(y1) - RoundToPixel(y0)));
    const int64_t sx = steps ? dx / steps : 0, sy = steps ? dy / steps : 0;
    const uint16_t white = layout.White();
    int64_t x = x0, y = y0;
    for (int64_t i = 0; i <= steps; ++i, x += sx, y += sy) {
        const int px = RoundToPixel(x), py = RoundToPixel(y);
        // Clipping is done pixel by pixel, so a line that starts outside the picture or the band
        // keeps its slope where it enters.
        if (px >= 0 && py >= target.firstRow && py >= 0 && px < target.width &&
            py < target.height && py <= target.lastRow)
            target.colour[static_cast<size_t>(py) * target.width + px] = white;
    }
}
