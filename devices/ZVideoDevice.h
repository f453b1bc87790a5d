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
} // namespace ZDraw

// Texture-flag word of CreateTexture and UploadTexture.
namespace ZTex {
constexpr uint32_t ColourKey = 1u << 11;
constexpr uint32_t KeyBlueShift = 13;
constexpr uint32_t KeyGreenShift = 18;
constexpr uint32_t KeyRedShift = 23;
constexpr uint32_t LightMap = 1u << 29;
constexpr uint32_t Mipmaps = 1u << 30;
constexpr uint32_t DeepRgb = 1u << 31;
} // namespace ZTex

// The name of the software rasteriser's descriptor, the one video device that needs no GL.
constexpr const char* kSoftwareVideoName = "SoftwareRenderer";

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
