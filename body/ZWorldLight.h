#pragma once

#include <cstdint>

#include "model/ZModel.h"
#include "world/ZWorld.h"

// The world's light at a point, as a model's lighting asks for it: the level answers with red
// in the low byte, a model wants 0xRRGGBB.
class ZWorldLight : public ZLightQuery {
  public:
    explicit ZWorldLight(ZWorld* w) : world(w) {}
    const ZModelLight* LightAt(const float* point) override {
        const ZLightRecord* r = world ? world->LightAt(point) : nullptr;
        if (!r)
            return nullptr;
        light = {{r->x, r->y, r->z}, Swap(r->shadowColour), Swap(r->litColour)};
        return &light;
    }
    static uint32_t Swap(uint32_t c) { return (c >> 16 & 0xFF) | (c & 0xFF00) | (c & 0xFF) << 16; }

  private:
    ZWorld* world;
    ZModelLight light{};
};
