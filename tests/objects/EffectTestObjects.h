#pragma once

#include <cstdint>
#include <vector>

#include "world/ZObjBase.h"

namespace dusk::test {

// Something that carries an effect: a frame for every attach point, at a place.
class FakeHolder : public ZObjBase {
  public:
    float frame[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    std::vector<int32_t> asked; // attach points asked for
    float* GetTransform(int32_t kind) override {
        asked.push_back(kind);
        return frame;
    }
    void Place(float x, float y, float z) {
        frame[9] = x;
        frame[10] = y;
        frame[11] = z;
    }
};

// A level stand-in: one light colour everywhere (0: darkness) and the dynamic light slots.
class FakeLightLevel : public ZObjBase {
  public:
    struct Light {
        int32_t slot;
        float position[3];
        int32_t value, value2;
    };
    uint32_t colour = 0; // red in the low byte
    std::vector<Light> added;
    std::vector<int32_t> removed;
    bool used[16] = {};

    FakeLightLevel() { SetFlags(kFlagLight | kFlagDynamicLightHost, 0); }
    ZLightRecord* LightAt(const float* point) override {
        if (!colour)
            return nullptr;
        record = {point[0], point[1], point[2], colour, colour};
        return &record;
    }
    int32_t AddLight(int32_t slot, const float* p, int32_t value, int32_t value2) override {
        if (slot == 0)
            for (int32_t s = 1; s < 16 && !slot; ++s)
                if (!used[s])
                    slot = s;
        used[slot] = true;
        added.push_back({slot, {p[0], p[1], p[2]}, value, value2});
        return slot;
    }
    void RemoveLight(int32_t slot) override {
        if (slot > 0 && slot < 16)
            used[slot] = false;
        removed.push_back(slot);
    }

  private:
    ZLightRecord record{};
};

} // namespace dusk::test
