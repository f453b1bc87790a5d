#pragma once

#include <cstdint>
#include <vector>

#include "objects/ZParticleKinds.h"

class ZRandom;
class ZView;

// One particle: where it was and is, how it moves and how it looks; age -1 marks a dead one.
struct ZParticle {
    float previous[3];
    float position[3];
    float velocity[3];
    float colour[3];
    float colourRate[3];
    float alpha, alphaRate;
    float size, sizeRate;
    float gravity, gravityRate;
    float age = -1.0f;
    float life = 0.0f;
};

// An emitter and its particles: new particles start around the emitter along its direction with
// the values of their kind, live their lifetime and die early when they leave the emitter's box.
class ZParticleSystem {
  public:
    static constexpr float kGravity = 9.8f;

    ZParticleSystem() = default;

    // kind: copied; box: half extents around the emitter (x, y, z), sizeScale multiplies the
    // kind's sizes.
    void Setup(const ZParticleKind& kind, const float* position, const float* direction,
               const float* halfBox, float sizeScale);

    // Emits what the kind's rate asks for, then moves every living particle.
    void Update(float dt, ZRandom& random);
    // Only moves the living particles (the particle step).
    void Step(float dt);
    void Draw(ZView* view, int32_t texture) const;

    int32_t Living() const { return living; }
    int32_t Capacity() const { return int32_t(particles.size()); }
    const std::vector<ZParticle>& Particles() const { return particles; }
    const ZParticleKind& Kind() const { return kind; }
    // The box particles live in: minimum then maximum corner.
    void Box(float out[6]) const;
    // Starts one particle (false when every slot is taken).
    bool Emit(ZRandom& random);

  private:
    bool Inside(const float* p) const;

    ZParticleKind kind;
    std::vector<ZParticle> particles;
    float origin[3] = {0, 0, 0};
    float direction[3] = {0, 1, 0};
    float halfBox[3] = {32, 32, 32};
    float sizeScale = 1.0f;
    float pending = 0.0f; // particles owed by the rate
    int32_t living = 0;
    size_t nextFree = 0;
};
