#pragma once

#include <cstdint>

#include "world/ZObjBase.h"

class ZRandom;

// Drifting puffs of vapour rising through a box (steam from a radiator, smoke): 16 puffs, each
// growing and fading from the bottom of the box to a point at its top. Created from "*matrix"
// (nine numbers, column by column) or "*rot X Y Z" (turn units), "*pos X Y Z", "*aabb" (the box's
// corners in the gas's own frame) and "*velocity" (how fast time runs for the puffs).
class ZObjGas : public ZObjBase {
  public:
    static constexpr int32_t kPuffs = 16;
    static constexpr const char* kTexture = "data/misc/입김.bmp";

    struct Puff {
        float start[3], end[3];
        float startSize, endSize;
        float period;
        float startAngle, angleRate;
    };

    ZObjGas() = default;
    ~ZObjGas() override;

    ZObjBase* Create(const char* args) override;
    void Save(ZSaveText& out, const char* name) override;
    void OnAttach() override;
    int32_t Message(const char* verb, const char* args) override;
    void Update(float dt) override;
    void Draw(ZView* view) override;

    // A puff at the gas's time t: its world position, size and grey level.
    void PuffAt(int32_t index, float t, float* position, float* size, uint32_t* grey) const;
    const Puff& PuffRecord(int32_t i) const { return puffs[i]; }
    // The box in the gas's own frame (minimum then maximum corner).
    const float* Box() const { return box; }
    // A point of the gas's frame carried to the world.
    void ToWorld(const float* local, float* out) const;
    float Time() const { return (clock - startTime) * velocity; }
    void MakePuffs(ZRandom& random);

  private:
    float columns[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}; // column j = columns[3j..3j+2]
    float origin[3] = {0, 0, 0};
    float box[6] = {-8, -8, 0, 8, 8, 32};
    float velocity = 1.0f;
    float startTime = 0.0f;
    float clock = 0.0f;
    Puff puffs[kPuffs] = {};
    bool made = false;
    uint32_t holderId = 0;
    int32_t attachPoint = 0;
    int32_t texture = 0;
};
