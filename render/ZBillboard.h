#pragma once

#include <cstdint>

#include "render/ZRenderer.h"

class ZView;

// A picture standing in the world and always facing the camera (light flares, sprites). The
// size parameters are the quad's width and height in world units and the point of the quad, in
// the same units from its top-left corner, that sits on the position it is drawn at.
class ZBillboard : public ZRenderObject {
  public:
    ZBillboard(ZRenderer* scene, int32_t texture) : ZRenderObject(scene), texture(texture) {}
    ~ZBillboard() override;

    void SetSize(float width, float height, float anchorX, float anchorY);
    // colour: ARGB of the vertices; drawFlags: the primitive's flags, the texture is added.
    void Draw(ZView* view, const float* position, uint32_t colour, uint32_t drawFlags) const;
    int32_t Texture() const { return texture; }

  private:
    int32_t texture;
    float width = 32.0f, height = 32.0f, anchorX = 16.0f, anchorY = 16.0f;
};
