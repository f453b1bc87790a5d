#pragma once

#include "characters/ZObjNPC.h"

// The key-steered test character: H turns it left, K right, and while U is held its walk
// carries it forward. A scripted go-to ("이동", or GoTo of the character) still walks it: the
// action step runs whenever the action stack holds something, so a derived character steered
// from elsewhere can drive it by points.
class ZObjLara : public ZObjNPC {
  public:
    // Key codes of the keyboard device.
    static constexpr int32_t kKeyLeft = 72;         // H
    static constexpr int32_t kKeyForward = 85;      // U
    static constexpr int32_t kKeyRight = 75;        // K
    static constexpr int32_t kKeyBack = 74;         // J, read and not used
    static constexpr int32_t kKeyOther = 129;       // read and not used
    static constexpr float kTurnSpeed = 10922.667f; // 30 degrees a second

    ZObjBase* Create(const char* args) override;
    void OnAttach() override;
    void Save(ZSaveText& out, const char* name) override;
    void StepAction(float dt) override;
};
