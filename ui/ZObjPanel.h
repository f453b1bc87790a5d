#pragma once

#include <cstdint>
#include <memory>

#include "ui/ZImage.h"
#include "world/ZObjBase.h"

// A flash of colour over the whole view that rises and falls over its time, then deletes
// itself: "*delay" seconds (2.0), "*diffuse" RGB in hex (ff0000), "*type" (0; any other value
// starts at full strength and only fades).
class ZObjPanel : public ZObjBase {
  public:
    ZObjPanel();
    ~ZObjPanel() override;

    ZObjBase* Create(const char* args) override;
    void Update(float dt) override;
    void Draw(ZView* view) override;

    // The alpha of the flash at a clock time (0-255).
    int32_t AlphaAt(float clock) const;
    float Start() const { return start; }
    float End() const { return end; }
    uint32_t Colour() const { return colour; }

  private:
    std::unique_ptr<ZImage> shape; // untextured rectangles
    float start = 0.0f, end = 0.0f;
    uint32_t colour = 0xFF0000;
};
