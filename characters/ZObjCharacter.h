#pragma once

#include <cstdint>

#include "body/ZObjBody.h"

// Base of every character: a stack of simple actions (wait, walk to a point along the level's
// path, turn), capture slots that carry other bodies at the head or hand, and the look target.
class ZObjCharacter : public ZObjBody {
  public:
    static constexpr int32_t kStackSize = 1024;
    static constexpr int32_t kCaptureSlots = 3;
    static constexpr float kArrival = 11.2f;
    static constexpr float kPathLift = 12.8f;
    static constexpr float kTurnRate = 43690.668f; // 120 degrees a second
    enum State : int32_t { kIdle = 0, kWaiting = 1, kWalking = 3, kTurning = 7 };
    enum Opcode : int32_t {
        kOpEmpty = 0,
        kOpWait = 1,
        kOpPath = 2,
        kOpWalk = 3,
        kOpLook = 4,
        kOpEnd = 5,
        kOpClimb = 6,
        kOpHook = 8,
    };

    struct Capture {
        char name[32];
        char word[32];
        int32_t point; // 0: the slot is free
        uint32_t objectId;
        int32_t sphere; // index of the sphere added for it, -1 none
    };

    ZObjCharacter();

    int32_t Message(const char* verb, const char* args) override;
    void PreUpdate(float dt) override;
    void AddMove(const float* displacement) override;
    void ApplyGravity(float dt) override;

    // Slots 32-38.
    virtual void NextAction(float dt) {}
    virtual void StepAction(float dt);
    virtual void OpcodeHook() {}
    virtual float* GetEyeFrame(float* out);
    virtual void SetLookFrame(const float* frame);
    virtual void OnBlocked(ZObjBase* blocker);
    virtual void PathFailed() {}

    // The action stack. A push past its end is refused (false) and changes nothing.
    bool Push(int32_t value);
    bool PushPoint(const float* p, int32_t opcode);
    int32_t Pop();
    int32_t StackDepth() const { return depth; }
    void ClearActions();
    int32_t ActionState() const { return state; }

    const Capture& CaptureAt(int32_t i) const { return captures[i]; }
    // Captures by name at the attach word; false when every slot is taken.
    bool CaptureObject(const char* name, const char* word);
    void Release(int32_t point);

  protected:
    void RunOpcode(float dt);
    void TurnToward(const float* target, float dt, float* turned);
    void SaveCaptures(ZSaveText& out, const char* name) const;

    int32_t stack[kStackSize] = {};
    int32_t depth = 0;
    int32_t state = kIdle;
    float waitTimer = 0.0f;
    float target[3] = {0, 0, 0};
    float arrival = kArrival;
    float remainingTurn = 0.0f;
    float blockedSince = 0.0f;
    uint32_t blockerId = 0;
    char callback[64] = {};
    bool climbing = false;
    float turnRadius = 41.6f;
    Capture captures[kCaptureSlots] = {};
    char lookName[32] = {};
    float lookPoint[3] = {0, 0, 0};
    float lookWeight = 0.0f, lookRate = 0.0f;
    float eyeFrame[12] = {};
};
