/*
 * Combines a steerable character with an item holder in one object, so movement, view, inventory
 * and health share one set of fields. The character side is reached through overrides such as
 * Update, NextAction and Message, and the holder side through a second base that code handling
 * items can use without knowing the player type. Inline getters of both kinds read the live fields
 * directly, so a change made by one side shows at once in the other.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "body/ZItemHolder.h"
#include "characters/ZObjCharacter.h"

// The first-person character the user steers: walking, running, walking backwards, crouching
// and side-stepping from the action map, the view pitch and eye height, head bob and stride
// footsteps, pointing at and clicking bodies, hot keys, items, being hit and health.
class ZPlayerInput;

class ZObjPlayer : public ZObjCharacter, public ZItemHolder {
  public:
    static constexpr float kStandEye = 32.096f;
    static constexpr float kCrouchEye = 9.6f;
    static constexpr float kEyeLift = 6.4f;
    static constexpr float kReach = 128.0f;
    static constexpr float kClickReach = 51.2f;
    static constexpr float kPitchMin = -25486.223f;
    static constexpr float kPitchMax = 29127.111f;
    static constexpr int32_t kStartHealth = 100;

    ZObjPlayer();
    ~ZObjPlayer() override;

    void OnAttach() override;
    ZObjBase* Create(const char* args) override;
    void Save(ZSaveText& out, const char* name) override;
    int32_t Message(const char* verb, const char* args) override;
    float* GetTransform(int32_t kind) override;
    void Update(float dt) override;
    void PlayMotion(const char* word, int32_t loop) override;
    void AdvanceMotion(float dt) override;
    void PlayFootstep(const char* shoe, int32_t running, int32_t left, int32_t positional) override;
    void NextAction(float dt) override;
    void OpcodeHook() override;
    float* GetEyeFrame(float* out) override;

    // Item holder.
    ZPlayerInput* InputContext() override;
    float Heading() override;
    void AddItem(const char* name) override;
    void ItemEvent(const char* name) override;
    void AddDiaryPage(const char* name) override;
    void SelectItem(const char* name) override;
    void SetPieceFlag(int32_t index) override;
    int32_t GetPieceFlag(int32_t index) override;
    // The conversion from this to ZObjBase matters: with two bases, the ZItemHolder part generally
    // sits at a different address from the object part, so a holder pointer must not be
    // reinterpreted as an object pointer.
    ZObjBase* HolderObject() override { return this; }
    int32_t HealthValue() override { return health; }
    // Returns the same vector as Items(), by reference and not as a snapshot. Adding or removing
    // an item can invalidate iterators a caller still holds.
    const std::vector<std::string>& ItemNames() override { return items; }
    // Points into the player's own buffer, so the text can change later and the pointer dies with
    // the player.
    const char* HeldItem() override { return heldItem; }
    const char* PointerIcon() override;

    const std::vector<std::string>& Items() const { return items; }
    const std::vector<std::string>& DiaryPages() const { return diaryPages; }
    // The interface objects picked up (diary, phone, pieces board, bag, compass), in order.
    const std::vector<std::string>& Screens() const { return screens; }
    float EyeHeight() const { return eyeHeight; }
    float Pitch() const { return pitch; }
    int32_t Mode() const { return mode; }
    int32_t Health() const { return health; }
    const char* Cursor() const { return cursor; }
    void AddPitch(float units);

  private:
    void BuildViewFrame();
    void Point();
    void HotKeys();
    void Acquire(const char* name, const char* whole);
    bool AcquireScreen(const char* name);
    void Discard(const char* name);
    void Hit();
    bool HasInput() const;
    void RaiseEye(float dt);
    bool RightDoubleClickRun(ZPlayerInput* input, float dt);

    char clickScript[32] = {};
    int32_t keyCode = 0;
    char word[16] = {};
    int32_t mode = 0;
    float velocity[3] = {0, 0, 0};
    bool sideStep = false;
    int32_t stride = 0;
    bool lastInAir = false;
    float eyeHeight = kStandEye;
    int32_t topSphere = 2;
    float pitch = 0.0f;
    float bob = 0.0f;
    // Starts as an identity: three unit rows of three floats, then three zeros.
    float viewFrame[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    float sensitivity = 0.6f;
    // Running by a right double click: the player's own clock of steps, the last right press.
    float inputClock = 0.0f;
    // Starts far before inputClock's zero, so a first press at clock 2 lies 1002 after it and
    // cannot look like the second of a quick pair.
    float lastRightPress = -1000.0f;
    bool rightDown = false;
    bool rightRun = false;
    char cursor[32] = {};
    uint32_t clickableId = 0;
    std::vector<std::string> items;
    std::vector<std::string> diaryPages;
    std::vector<std::string> screens;
    // Valid indices run from 0 to kPieceCount - 1, and each flag starts at 0.
    int32_t pieces[kPieceCount] = {};
    // Holds 31 characters plus the terminator, while the names in items have no such limit.
    char heldItem[32] = {};
    int32_t health = kStartHealth;
    float lastHit = -1000.0f;
    std::vector<std::string> listeners;
    bool focusTaken = false;
};
