#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "body/ZObjBody.h"

class ZDialogReader;
struct ZDialogEntry;

// Base of every character: a stack of simple actions (wait, walk to a point along the level's
// path, turn), capture slots that carry other bodies at the head or hand, the look target,
// spoken dialogue lines (voice, caption, moving jaw), a face that blinks, and climbing.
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

    static constexpr float kJawPerUnit = 4369.067f; // 12 degrees a mouth unit
    static constexpr float kMouthOpen = 0.3f;
    static constexpr const char* kDialogFile = "data/dialog.txt";

    ZObjCharacter();
    ~ZObjCharacter() override;

    int32_t Message(const char* verb, const char* args) override;
    float* GetTransform(int32_t kind) override;
    void PreUpdate(float dt) override;
    void AddMove(const float* displacement) override;
    void AdvanceMotion(float dt) override;
    void ApplyGravity(float dt) override;
    void DrawModel(ZView* view) override;
    void AfterUpdate(float dt) override;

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

    // The go-to sequence: the action stack becomes a path-find to the point and the end of the
    // sequence; the motion word, when given, is played looping (a word with "달리기" turns on a
    // wide radius). The character then walks the path's waypoints one after another; callback,
    // when given, is the script function run on arrival.
    void GoTo(const float* point, const char* motionWord, const char* callbackFunction = nullptr);

    // Lines to speak from instead of the dialogue file (read on first use otherwise).
    void UseDialog(std::unique_ptr<ZDialogReader> lines);
    // Speaks the line of the dialogue file with that key; false when there is none.
    bool Speak(const char* key);
    void StopSpeaking();
    bool Speaking() const { return speaking; }
    float SpeechClock() const { return speechClock; }
    const char* FaceName() const { return currentFace; }
    bool EyesShut() const { return eyesShut; }
    bool MouthOpen() const { return mouthOpen; }
    float Mouth() const { return mouth; }
    int32_t BreathPuffs() const { return breathPuffs; }
    const float* ClimbStart() const { return climbFrom; }
    bool Climbing() const { return climbing; }
    const char* LookName() const { return lookName; }
    float LookWeight() const { return lookWeight; }
    float HeadTurn() const { return headTurn; }

    const Capture& CaptureAt(int32_t i) const { return captures[i]; }
    // Captures by name at the attach word; false when every slot is taken.
    bool CaptureObject(const char* name, const char* word);
    void Release(int32_t point);

  protected:
    // Builds the character from an argument text: the body arguments ("*pet", "*pos", "*rot",
    // "*scale", "*value%d", "*script", "*openscript", "*gravity"), motions that may be
    // interrupted, ticking. The text is kept (cut to kArgumentBytes) for the save.
    void ConfigureCharacter(const char* args);
    // "Create CLASS \"arguments\" as NAME" and, for a named character, where it stands.
    void SaveCreateLine(ZSaveText& out, const char* className, const char* name) const;
    static constexpr size_t kArgumentBytes = 1024;
    std::string arguments;
    float createPos[3] = {0, 0, 0};
    float createRot[3] = {0, 0, 0};

    void RunOpcode(float dt);
    void UpdateFace(float dt);
    // The signed turn (turn units) from the body's facing to a point, as AddYaw takes it.
    float YawTo(const float* point);
    // Turns the head toward the look target by the look weight.
    void AimHead();
    // The line is over: mouth shut, jaw back.
    void EndLine();
    void Climb(const char* objectName, const char* word);
    void Breathe();
    // Poses the model with its root bone held at the motion's start, so that a figure moved by
    // its root motion is shown where its body is.
    void PosePinned();
    void SetFace(const char* name);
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
    // Whether this frame's root motion moves the body (a walk step holds it while turning).
    bool rootFree = true;
    Capture captures[kCaptureSlots] = {};
    char lookName[32] = {};
    float lookPoint[3] = {0, 0, 0};
    float lookWeight = 0.0f, lookRate = 0.0f;
    float headTurn = 0.0f;
    float eyeFrame[12] = {};

    // Speech and face.
    std::unique_ptr<ZDialogReader> dialog;
    int32_t line = -1; // the entry being spoken
    bool speaking = false;
    float speechClock = 0.0f;
    float mouth = 0.0f;
    char baseFace[128] = {};
    char currentFace[128] = {};
    bool mouthOpen = false;
    bool eyesShut = false;
    float blinkTimer = 0.0f;
    bool faceDirty = false;
    bool hasFace = false;

    float climbFrom[3] = {0, 0, 0};
    float climbTo[3] = {0, 0, 0};
    char walkWord[32] = {};
    bool breath = false;
    float nextBreath = 0.0f;
    int32_t breathPuffs = 0;
    float breathOrigin[3] = {0, 0, 0};
    float breathDirection[3] = {0, 0, 1};
};
