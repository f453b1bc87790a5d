#pragma once

#include "render/ZView.h"

// The interface's view: parallel projection at a scale, clipped against a box in camera space.
class ZOrthoView : public ZView {
  public:
    float scale = 0.0125f;
    ZPlane cameraPlanes[6]; // near, far, left, right, top, bottom; positive side outside

    explicit ZOrthoView(ZRenderer* scene) : ZView(scene) {}

    void SetScale(float s) override { scale = 2.0f * s; }
    bool IsPerspective() override { return false; }
    void BeginFrame(int32_t clearColour) override;
    ZVertex** Clip(ZVertex** list, uint32_t clipFlags, int32_t minimum) override;

  private:
    // Screen values and outcode of a camera-space position.
    void Project(ZVertex& v) const;
    // The crossing of edge a-b with camera plane number plane (outcode bit bit).
    void MakeVertex(const ZVertex& a, const ZVertex& b, int plane, uint8_t bit, uint32_t clipFlags,
                    ZVertex& v) const;
};
