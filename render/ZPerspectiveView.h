#pragma once

#include "render/ZView.h"

// The game's 3D view: perspective projection with a field of view, clipped against the six
// planes of the view frustum in scaled camera space.
class ZPerspectiveView : public ZView {
  public:
    explicit ZPerspectiveView(ZRenderer* scene);

    bool IsPerspective() override { return true; }
    void BeginFrame(int32_t clearColour) override;
    ZVertex** Clip(ZVertex** list, uint32_t clipFlags, int32_t minimum) override;

  private:
    // The crossing of edge a-b with the plane of outcode bit bit.
    void MakeVertex(const ZVertex& a, const ZVertex& b, uint8_t bit, uint32_t clipFlags,
                    ZVertex& v) const;
};
