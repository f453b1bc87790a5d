#pragma once

#include <cstdint>

#include "world/ZObjBase.h"

// An invisible box that runs a script function when a moving body's path enters it. It takes part
// in the world's sweeps but never blocks them.
class ZObjEventArea : public ZObjBase {
  public:
    static constexpr size_t kScriptBytes = 64;
    static constexpr size_t kObjBytes = 32;
    // Moves of the player smaller than this keep the area disarmed.
    static constexpr float kRearmDistance = 0.00001f;

    ZObjBase* Create(const char* args) override;
    void OnAttach() override;
    void Save(ZSaveText& out, const char* name) override;
    int32_t Message(const char* verb, const char* args) override;
    float Trace(const float* start, const float* move, ZHitPlane* plane, ZObjBase** hitObject,
                float radius) override;
    void Draw(ZView* view) override;

    const float* Minimum() const { return minimum; }
    const float* Maximum() const { return maximum; }
    const char* Script() const { return script; }
    uint32_t InsideMarker() const { return insideId; }

  protected:
    // Reads the argument text of Create.
    void Configure(const char* args);
    // The entry call; tests observe it.
    virtual void RunEntryScript();

  private:
    bool Crosses(const float* start, const float* move) const;
    void PlayerOrigin(float* out);

    float minimum[3] = {0, 0, 0};
    float maximum[3] = {0, 0, 0};
    ZHitPlane planes[6] = {};
    char script[kScriptBytes] = {};
    char objName[kObjBytes] = {};
    uint32_t insideId = 0;
    float playerAtEntry[3] = {0, 0, 0};
};
