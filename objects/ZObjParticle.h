#pragma once

#include <cstdint>
#include <string>

#include "objects/ZParticleSystem.h"
#include "world/ZObjBase.h"

// A particle emitter standing in the world: its kind comes from the shared kinds table, its
// particles live inside a box around it. Created from "*pos X Y Z *dir X Y Z *filename TEXTURE
// *type KIND *size W H D SCALE" (the box's half extents and a size factor).
class ZObjParticle : public ZObjBase {
  public:
    static constexpr int32_t kParticleFlags = kFlagDrawMain | kFlagUpdate;

    ZObjParticle() = default;
    ~ZObjParticle() override;

    ZObjBase* Create(const char* args) override;
    void OnAttach() override;
    void Save(ZSaveText& out, const char* name) override;
    void Update(float dt) override;
    void Draw(ZView* view) override;

    const ZParticleSystem& System() const { return system; }
    int32_t KindIndex() const { return kindIndex; }
    // Frames per second, measured once a second.
    float MeasuredRate() const { return measuredRate; }

  private:
    ZParticleSystem system;
    float emitter[3] = {0, 0, 0};
    float direction[3] = {0, 1, 0};
    char texture[128] = {};
    char kindName[ZParticleKind::kNameBytes] = {};
    int32_t kindIndex = 0;
    float sizes[4] = {32, 32, 32, 1};
    int32_t textureHandle = 0;
    int32_t frames = 0;
    float rateClock = 0.0f;
    float measuredRate = 0.0f;
};
