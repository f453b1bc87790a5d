#pragma once

#include <cstdint>

#include "world/ZObjBase.h"

// A glow stick: soaks up the light where its holder carries it and gives it back as a dynamic
// light of the level that fades as the stick empties (a full stick of 256 lasts 30 s in the
// dark). The holder is kept by its world id and found again at each use.
class ZObjLumStick : public ZObjBase {
  public:
    static constexpr float kStartBrightness = 64.0f;
    static constexpr float kFadePerSecond = 8.533334f;
    static constexpr int32_t kLightRange = 100;
    static constexpr const char* kVariable = "$LUM_STICK";

    ZObjLumStick();
    ~ZObjLumStick() override;

    ZObjBase* Create(const char* args) override;
    void Save(ZSaveText& out, const char* name) override;
    int32_t Message(const char* verb, const char* args) override;
    void Update(float dt) override;
    void Draw(ZView* view) override;

    float Brightness() const { return brightness; }
    int32_t LightSlot() const { return lightSlot; }
    uint32_t HolderId() const { return holderId; }
    ZObjBase* Holder() const;
    // The light value for a brightness: the brightness in each colour byte, as the level's
    // dynamic lights take it.
    static int32_t LightValue(float brightness);
    // The luminance (0..255) of the level's light at a point, 0 where there is none.
    float LuminanceAt(const float* point) const;

  private:
    const float* HolderOrigin() const;
    void DropLight();
    void Publish();

    uint32_t holderId = 0;
    int32_t attachPoint = 0;
    float brightness = kStartBrightness;
    float published = -1.0f;
    int32_t lightSlot = 0;
};
