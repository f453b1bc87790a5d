#pragma once

#include <cstdint>

#include "devices/ZBitmapHeader.h"
#include "devices/ZDeviceBase.h"
#include "devices/ZVertex.h"

// Draw-flag word of every primitive.
namespace ZDraw {
constexpr uint32_t TextureMask = 0x7FF; // bits 0-10
constexpr uint32_t LightMapShift = 11;  // bits 11-16
constexpr uint32_t LightMapMask = 0x3F << 11;
constexpr uint32_t PointSample = 1u << 19;
constexpr uint32_t DepthShift = 20; // 0 less-equal, 1 equal, 3 always, 2 keep
constexpr uint32_t DepthMask = 3u << 20;
constexpr uint32_t Deferred = 1u << 22;
constexpr uint32_t BlendShift = 23; // 0 alpha, 1 add, 2 multiply, 3 inverse multiply
constexpr uint32_t BlendMask = 3u << 23;
constexpr uint32_t KindShift = 25; // 0 fan, 1 closed outline, 2 open strip
constexpr uint32_t KindMask = 3u << 25;
constexpr uint32_t NoPerspective = 1u << 28;
constexpr uint32_t NoDepthWrite = 1u << 29;
constexpr uint32_t NoColour = 1u << 30;
constexpr uint32_t AlphaRef128 = 1u << 31;

// Depth comparisons of bits 20-21.
constexpr uint32_t DepthLessEqual = 0;
constexpr uint32_t DepthEqual = 1;
constexpr uint32_t DepthKeep = 2; // leaves the current comparison
constexpr uint32_t DepthAlways = 3;
// Blend modes of bits 23-24.
constexpr uint32_t BlendAlpha = 0;           // source alpha, inverse source alpha
constexpr uint32_t BlendAdd = 1;             // one, one
constexpr uint32_t BlendMultiply = 2;        // zero, source colour
constexpr uint32_t BlendInverseMultiply = 3; // zero, inverse source colour
// Primitive kinds of bits 25-26.
constexpr uint32_t KindFan = 0;     // filled polygon
constexpr uint32_t KindOutline = 1; // closed line strip back to the first vertex
constexpr uint32_t KindStrip = 2;   // open line strip

// A mode placed in its field, and read back out of a flag word.
constexpr uint32_t Depth(uint32_t mode) {
    return mode << DepthShift;
}
constexpr uint32_t Blend(uint32_t mode) {
    return mode << BlendShift;
}
constexpr uint32_t Kind(uint32_t kind) {
    return kind << KindShift;
}
constexpr uint32_t DepthOf(uint32_t flags) {
    return (flags & DepthMask) >> DepthShift;
}
constexpr uint32_t BlendOf(uint32_t flags) {
    return (flags & BlendMask) >> BlendShift;
}
constexpr uint32_t KindOf(uint32_t flags) {
    return (flags & KindMask) >> KindShift;
}
// The texture and light-map handles of a flag word.
constexpr int32_t TextureOf(uint32_t flags) {
    return static_cast<int32_t>(flags & TextureMask);
}
constexpr int32_t LightMapOf(uint32_t flags) {
    return static_cast<int32_t>((flags & LightMapMask) >> LightMapShift);
}
} // namespace ZDraw

// Clear-flag word of BeginFrame.
namespace ZClear {
constexpr uint32_t Colour = 1u << 0;
constexpr uint32_t Depth = 1u << 1;
constexpr uint32_t All = Colour | Depth;
} // namespace ZClear

// Texture-flag word of CreateTexture and UploadTexture.
namespace ZTex {
constexpr uint32_t ColourKey = 1u << 11;
constexpr uint32_t KeyBlueShift = 13;
constexpr uint32_t KeyGreenShift = 18;
constexpr uint32_t KeyRedShift = 23;
constexpr uint32_t LightMap = 1u << 29;
constexpr uint32_t Mipmaps = 1u << 30;
constexpr uint32_t DeepRgb = 1u << 31;

// The colour-key bit with a key colour: the top five bits of each 8-bit channel.
constexpr uint32_t Key(uint32_t red, uint32_t green, uint32_t blue) {
    return ColourKey | ((red >> 3) & 31) << KeyRedShift | ((green >> 3) & 31) << KeyGreenShift |
           ((blue >> 3) & 31) << KeyBlueShift;
}

// Texture handles: light maps take 1-63, other textures 64-2047; 0 is no texture.
constexpr int32_t Handles = 2048;
constexpr int32_t FirstLightMap = 1;
constexpr int32_t LastLightMap = 63;
constexpr int32_t FirstTexture = 64;
} // namespace ZTex

// The name of the software rasteriser's descriptor, the one video device that needs no GL.
constexpr const char* kSoftwareVideoName = "SoftwareRenderer";

// Command codes of ZVideoDevice::Command (code, first, second). The software devices answer
// every code with 0; the hardware devices answer 1 unless a row says otherwise.
namespace ZVideoCommand {
constexpr int32_t NewClipper = 0;     // first = window handle (0: the device's window)
constexpr int32_t WindowMoved = 2;    // second = x low 16 bits, y high 16 bits
constexpr int32_t WindowResized = 3;  // first = size kind (1 minimised); second = width, height
constexpr int32_t Screenshot = 5;     // second = file name
constexpr int32_t BackBuffer = 7;     // result: the back-buffer surface
constexpr int32_t ClearRect = 8;      // first = ZRect, second = colour
constexpr int32_t SetWindow = 9;      // first = window handle
constexpr int32_t PresentRects = 10;  // first = destination ZRect, second = source ZRect
constexpr int32_t Flush = 11;         // draws the queued primitives
constexpr int32_t BeforeOverlay = 12; // presents once more on an even flip parity
} // namespace ZVideoCommand

// Rectangle (left, top, right, bottom) as ClearRect and PresentRects hand them over.
struct ZRect {
    int32_t left, top, right, bottom;
};

// Video device and video descriptor. Slots 4-18 after the common four.
class ZVideoDevice : public ZDeviceBase {
  public:
    // Vertex arrays end with a null pointer after the last vertex besides carrying the count.
    virtual void DrawPolygon(ZVertex** vertices, uint32_t drawFlags, int32_t count) {} // 4
    virtual void DrawLine(ZVertex** vertices, uint32_t drawFlags) {}                   // 5
    virtual void DrawIndexed(ZVertex** vertices, int32_t vertexCount, const uint16_t* indices,
                             int32_t indexCount, uint32_t drawFlags); // 6
    // Arguments are pointer-sized: some commands carry rectangles, handles or file names.
    virtual int32_t Command(int32_t code, intptr_t first, intptr_t second) { return 0; } // 7
    virtual int32_t CreateTexture(const ZBitmapInfoHeader* header, uint32_t textureFlags) {
        return 0;
    } // 8
    virtual void UploadTexture(int32_t handle, const ZBitmapInfoHeader* header, const void* pixels,
                               uint32_t textureFlags) {}                                     // 9
    virtual void ReleaseTexture(int32_t handle) {}                                           // 10
    virtual void BeginFrame(uint32_t clearColour, uint32_t clearFlags, float clearDepth) {}  // 11
    virtual void EndFrame() {}                                                               // 12
    virtual int32_t GetWidth() { return 0; }                                                 // 13
    virtual int32_t GetHeight() { return 0; }                                                // 14
    virtual float QueryFloat() { return 0.0f; }                                              // 15
    virtual void SetFog(float start, float end, uint32_t colour) {}                          // 16
    virtual ZVideoDevice* Create(const char* mode, ZWindowHandle window) { return nullptr; } // 17
    virtual int32_t Flush() { return 0; }                                                    // 18
};

// Splits an indexed list into triangles, one DrawPolygon each.
inline void ZVideoDevice::DrawIndexed(ZVertex** vertices, int32_t vertexCount,
                                      const uint16_t* indices, int32_t indexCount,
                                      uint32_t drawFlags) {
    for (int32_t i = 0; i + 2 < indexCount; i += 3) {
        ZVertex* tri[4] = {nullptr, nullptr, nullptr, nullptr};
        bool ok = true;
        for (int k = 0; k < 3; ++k) {
            uint16_t index = indices[i + k];
            if (index >= vertexCount) {
                ok = false;
                break;
            }
            tri[k] = vertices[index];
        }
        if (ok)
            DrawPolygon(tri, drawFlags, 3);
    }
}
