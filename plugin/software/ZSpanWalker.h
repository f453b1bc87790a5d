#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "devices/ZVertex.h"
#include "plugin/software/ZPixelLayout.h"
#include "plugin/software/ZTexelBlock.h"

// The buffers one primitive is drawn into: colour and depth, width x height, top row first.
// Only the rows firstRow..lastRow are written (a band of the picture); every pixel in them comes
// out exactly as when the whole picture is drawn at once.
struct ZSpanTarget {
    uint16_t* colour = nullptr;
    uint16_t* depth = nullptr;
    int width = 0;
    int height = 0;
    int firstRow = 0;
    int lastRow = INT_MAX;
};

// The software rasteriser's polygon and line drawing.
//
// A polygon is walked from its topmost vertex (vertex y rounded to whole scan lines; the first
// such vertex in list order) down both sides, one through decreasing and one through increasing
// list positions, one scan line at a time, top and bottom rows included. Along the edges x,
// depth, texture coordinates and vertex colour step in 16.16 fixed point; across each span they
// step linearly from the left edge to the right edge, both ends included. Texture coordinates are
// scaled by the texture's size less one (127 for a texture) and wrap at its size; there is no
// perspective correction. A pixel is written when the
// stored depth is greater than or equal to the new one, which is then stored.
class ZSpanWalker {
  public:
    // Vertices a polygon may have; longer lists are not drawn.
    static constexpr int MaxVertices = 256;
    // Vertex positions are held inside this many pixels of the origin, so that stray values can
    // neither overflow the fixed-point steps nor walk millions of empty scan lines.
    static constexpr float MaxCoordinate = 32768.0f;

    explicit ZSpanWalker(const ZPixelLayout& layout = ZPixelLayout());
    void SetLayout(const ZPixelLayout& layout);
    const ZPixelLayout& Layout() const { return layout; }

    // Draws a null-terminated polygon. texture and lightMap are texel blocks or empty: with both,
    // the two texels are multiplied channel by channel; with one, its texel is used; with none, the
    // vertex colours are interpolated. additive adds the result to the colour buffer with
    // saturation instead of writing it. bias is the frame's depth bias: a pixel's depth is bias + z
    // x 4096. Returns the number of pixels that passed the depth test.
    uint64_t DrawPolygon(const ZSpanTarget& target, ZVertex* const* vertices, ZTexelBlock texture,
                         ZTexelBlock lightMap, bool additive, uint32_t bias);

    // A white line, one pixel per step along the longer axis, both ends included, with no depth
    // test and no depth write.
    void DrawLine(const ZSpanTarget& target, const ZVertex& from, const ZVertex& to);

    // The scan line of a vertex's y (rounded, as the walk rounds it).
    static int Row(float y);

    // The light-map product of one texel pair (each channel widened to 8 bits, multiplied and
    // divided by 256).
    uint16_t Modulate(uint32_t texel, uint32_t light) const;

  private:
    // Quantities stepped along edges and spans.
    enum { QX, QZ, QU, QV, QLU, QLV, QR, QG, QB, QCount };
    enum Mode { ModeColour, ModeTexture, ModeLightMap };

    struct Side {
        int dir = 0;
        int cur = 0;
        int yEnd = 0;
        int remaining = 0;
        int64_t value[QCount] = {};
        int64_t step[QCount] = {};
    };

    struct SpanArgs {
        uint16_t* colour;
        uint16_t* depth;
        int count;
        uint32_t z, dz;
        uint32_t u, v, du, dv;
        uint32_t lu, lv, dlu, dlv;
        int32_t r, g, b, dr, dg, db;
        const uint16_t* texture;
        const uint16_t* lightMap;
        // Texel index masks and row shifts of both.
        uint32_t uMask, vMask, uShift;
        uint32_t luMask, lvMask, luShift;
    };

    bool NextEdge(Side& side, int count) const;
    // Moves a side from row y down to row to, as stepping row by row would; false when the
    // side ends on the way.
    bool Advance(Side& side, int y, int to, int count) const;
    uint64_t Span(const ZSpanTarget& target, int y, const int64_t* left, const int64_t* right);
    template <bool k555> uint64_t Dispatch(const SpanArgs& a) const;
    template <int kMode, bool kAdditive, bool k555> uint64_t SpanLoop(const SpanArgs& a) const;

    ZPixelLayout layout;
    // Per channel, the product table of two raw fields, index (texel field << width) | light
    // field, holding the product in its place in the pixel.
    std::vector<uint16_t> modulate[3];

    // Per-polygon state.
    int vertexY[MaxVertices] = {};
    int64_t fixedValue[MaxVertices][QCount] = {};
    int mode = ModeColour;
    bool additiveMode = false;
    ZTexelBlock texture;
    ZTexelBlock lightMap;
};
