#pragma once

#include <cstdint>

class ZView;

// Layout flags of every image and font: where a position is anchored and whether positions and
// sizes are design units of the 640 x 480 screen or pixels.
namespace ZLayout {
constexpr uint32_t Left = 0x001;
constexpr uint32_t Centre = 0x002;
constexpr uint32_t Right = 0x004;
constexpr uint32_t Top = 0x008;
constexpr uint32_t Middle = 0x010;
constexpr uint32_t Bottom = 0x020;
constexpr uint32_t AnchorText = 0x040; // text positions use the anchors
constexpr uint32_t PixelPos = 0x080;   // sprite position in pixels
constexpr uint32_t ScaleLines = 0x100; // line and rectangle points scaled from design units
constexpr uint32_t PixelSize = 0x200;  // sprite size in pixels
constexpr uint32_t Default = 0x249;

constexpr float DesignWidth = 640.0f;
constexpr float DesignHeight = 480.0f;
} // namespace ZLayout

// The view's size in pixels (0 x 0 without a view).
struct ZScreenSize {
    float width = 0.0f, height = 0.0f;
    static ZScreenSize Of(const ZView* view);
    // Sprites work on the size rounded down to even numbers.
    ZScreenSize Even() const;
};

// Text positions, for x and y separately.
float ZTextX(uint32_t flags, float x, float width);
float ZTextY(uint32_t flags, float y, float height);
// Line points: scaled from design units with ScaleLines, else unchanged.
float ZLineX(uint32_t flags, float x, float width);
float ZLineY(uint32_t flags, float y, float height);
