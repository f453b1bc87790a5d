#pragma once

#include <cstdint>

#include "devices/ZVertex.h"
#include "render/ZPolygonClipper.h"
#include "render/ZRenderer.h"

class ZVideoDevice;

// A plane of a view: a point p is outside when nx·p.x + ny·p.y + nz·p.z + d > 0.
struct ZPlane {
    float nx, ny, nz, d;
    float Distance(const float p[3]) const { return nx * p[0] + ny * p[1] + nz * p[2] + d; }
};

// Clip flags of DrawPolygon, DrawIndexed and Clip.
namespace ZClip {
constexpr uint32_t WhiteColour = 1; // new vertices get colour 0xFFFFFFFF
constexpr uint32_t LightMapUV = 2;  // interpolate the light-map coordinates
constexpr uint32_t NoTextureUV = 8; // do not interpolate the first texture coordinates
constexpr uint32_t KeepBackFaces = 16;
constexpr uint32_t Inside = 32; // this value alone: skip clipping
} // namespace ZClip

// Outcode bits of ZVertex.
namespace ZOut {
constexpr uint8_t Near = 1, Far = 2, Left = 4, Right = 8, Top = 16, Bottom = 32;
}

// The camera-side half of drawing: turns a camera, a field of view and a depth range into a
// screen transform, begins and ends frames, and clips, culls and forwards polygons.
class ZView : public ZRenderObject {
  public:
    // Longest polygon a view accepts; longer ones are refused.
    static constexpr int32_t MaxPolygon = ZPolygonClipper::MaxPolygon;
    static constexpr int32_t RingSize = ZPolygonClipper::RingSize;

    float screen[4][3]; // camera-to-screen: world point to scaled camera space
    float right[3], up[3], forward[3], position[3];
    float worldToCamera[4][3]; // the screen transform before scaling
    float width = 0.0f, height = 0.0f;
    ZVideoDevice* device = nullptr;
    ZPlane planes[6]; // near, far, left, right, top, bottom in world coordinates
    float cx = 0.0f, cy = 0.0f;
    float nearZ = 6.4f, farZ = 1600.0f;
    float depthScale = 0.0f;  // far / (far - near)
    float depthOffset = 0.0f; // near * far / (far - near)
    float fov = 32768.0f;     // engine angle units, 65536 per half turn

    explicit ZView(ZRenderer* scene);
    ~ZView() override = default;

    virtual void SetScale(float scale) {}                                             // 1
    virtual bool IsPerspective() = 0;                                                 // 2
    virtual void BeginFrame(int32_t clearColour) = 0;                                 // 3
    virtual void DrawPolygon(ZVertex** list, uint32_t clipFlags, uint32_t drawFlags); // 4
    virtual void DrawIndexed(ZVertex* vertices, int32_t vertexCount, const uint16_t* indices,
                             int32_t indexCount, uint32_t clipFlags, uint32_t drawFlags); // 5
    virtual ZVertex** Clip(ZVertex** list, uint32_t clipFlags, int32_t minimum) = 0;      // 6

    void SetFov(float units) { fov = units; }
    void SetDepthRange(float nearDistance, float farDistance);
    void SetCamera(const float rightAxis[3], const float upAxis[3], const float forwardAxis[3],
                   const float cameraPosition[3]);
    void EndFrame();
    void Flush();
    void DrawLine3D(const float p0[3], uint32_t colour0, const float p1[3], uint32_t colour1,
                    uint32_t drawFlags);
    // Camera-space point (unscaled axes) under a screen position at a depth.
    void Unproject(float sx, float sy, float depth, float out[3]) const;

    // What producers of vertices do for a perspective view: a world point through the screen
    // transform into v's camera-space position, then its outcode and, when in depth range, its
    // screen values.
    void TransformPoint(const float world[3], ZVertex& v) const;
    void ComputeOutcode(ZVertex& v) const;

  protected:
    // Tangent of half the field of view, from the engine's sine table values.
    void HalfFov(float& sine, float& cosine) const;
    // The inverse of the camera axes and the translation that goes with it.
    void ComputeWorldToCamera();
    // Screen transform = world-to-camera with x components scaled by sx and y by sy.
    void ComputeScreenTransform(float xScale, float yScale);
    // Near and far planes in world coordinates.
    void ComputeDepthPlanes();
    // The back-face test on the first three vertices: true when the polygon faces away.
    static bool FacesAway(ZVertex* const* list);
    // Texture coordinates and colour of a vertex made at parameter s from a to b.
    static void Interpolate(const ZVertex& a, const ZVertex& b, float s, uint32_t clipFlags,
                            bool lightMapAlways, ZVertex& out);
};
