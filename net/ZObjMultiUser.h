#pragma once

#include <cstdint>

#include "characters/ZObjCharacter.h"
#include "net/ZRemoteMotion.h"

// Another player's figure in the world. The net parser makes one for each remote player of a
// running game, hands it every position its owner sends and the base time once a frame, and
// deletes it when the player leaves; the figure walks smoothly along what it was sent. Scripts
// may also walk it to a point with "이동".
class ZObjMultiUser : public ZObjCharacter {
  public:
    static constexpr const char* kWalk = "걷기";
    static constexpr const char* kStand = "서있기";
    // Slower than this (units a second) the figure stands.
    static constexpr float kWalkingSpeed = 4.0f;
    // The shown point closes this share of its gap to the owner's path each second, and jumps
    // when it is farther than kJumpDistance away (a start, a lost minute).
    static constexpr float kCatchUpRate = 10.0f;
    static constexpr float kJumpDistance = 160.0f;
    // How far below its owner's point the figure looks for the floor.
    static constexpr float kFloorSearch = 64.0f;
    // A standing figure this close to its owner's point has arrived.
    static constexpr float kStoodDistance = 0.5f;

    ZObjBase* Create(const char* args) override;
    // A figure comes back with its player, never from a saved game.
    void Save(ZSaveText& out, const char* name) override {}
    int32_t Message(const char* verb, const char* args) override;
    void PreUpdate(float dt) override;
    void ApplyGravity(float dt) override;

    // The owner's state: see ZRemoteMotion::Add.
    bool OwnerState(const float* position, uint32_t sendTime, uint32_t arrivalBase,
                    int32_t latencyMs);
    // The base time of this frame; the figure shows its owner as it was kViewDelayMs before.
    void FollowAt(uint32_t baseTime) { followTime = baseTime; }
    // The player it stands for; it says on stderr where it stops.
    void SetOwner(uint32_t playerId) { owner = playerId; }
    uint32_t Owner() const { return owner; }
    bool Following() const { return path.SampleCount() > 0; }
    const ZRemoteMotion& Path() const { return path; }

  private:
    // The test character's set-up from the body arguments (model, place, turn, size), drawn and
    // with gravity, and without the motion it plays when attached.
    void SetUpFigure(const char* args);
    void Follow(float dt);

    ZRemoteMotion path;
    uint32_t followTime = 0;
    bool walking = false;
    bool reported = true; // its arrival was said on stderr
    uint32_t owner = 0;
};
