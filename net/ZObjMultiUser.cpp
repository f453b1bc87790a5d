/*
 * Moves a remote player's figure along the timed positions its owner sent. OwnerState adds samples
 * to the path, and the first accepted one switches PreUpdate from ordinary character movement to
 * Follow, which then sets place, facing and motion each frame and leaves the base class's gravity
 * out. FollowAt must keep supplying the base time, or the goal stays at one moment of the path.
 */
#include "net/ZObjMultiUser.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/ZMath.h"

namespace {

constexpr float kUnitsPerRadian = 65536.0f / 3.14f; // the sine table's step

bool Finite3(const float* v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

} // namespace

ZObjBase* ZObjMultiUser::Create(const char* args) {
    auto* figure = new ZObjMultiUser();
    figure->SetUpFigure(args ? args : "");
    return figure;
}

void ZObjMultiUser::SetUpFigure(const char* args) {
    float pos[3], rot[3];
    ReadPlacement(args, pos, rot);
    SetBodyPosition(pos);
    NormaliseSpheres();
    motion.acceptInterruption = true;
    stairSmoothing = true;
    stepUp = true;
    UseBoxForSweeps(true);
    SetFlags(kFlagDrawMain | kFlagUpdate, 0);
    SetGravity(true);
}

int32_t ZObjMultiUser::Message(const char* verb, const char* args) {
    if (verb && std::strcmp(verb, "이동") == 0) {
        float p[3];
        // sscanf also accepts words such as "nan" and "inf", so the finite test is needed besides
        // the count of three.
        if (!args || std::sscanf(args, "%f %f %f", &p[0], &p[1], &p[2]) != 3 || !Finite3(p))
            return 0;
        char walk[96];
        std::snprintf(walk, sizeof walk, "%.3f %.3f %.3f %s", p[0], p[1], p[2], kWalk);
        return ZObjCharacter::Message(verb, walk);
    }
    return ZObjCharacter::Message(verb, args);
}

bool ZObjMultiUser::OwnerState(const float* position, uint32_t sendTime, uint32_t arrivalBase,
                               int32_t latencyMs) {
    // Read before Add, because an accepted sample makes Following true.
    const bool first = !Following();
    if (!path.Add(position, sendTime, arrivalBase, latencyMs))
        return false;
    if (first) {
        // Its own walks give way to its owner's.
        ClearActions();
        SetBodyPosition(position);
        followTime = arrivalBase;
    }
    return true;
}

void ZObjMultiUser::PreUpdate(float dt) {
    if (!Following()) {
        ZObjCharacter::PreUpdate(dt);
        return;
    }
    // The owner's states place the figure; its walk's own travel would carry it off them.
    rootFree = false;
    Follow(dt);
}

void ZObjMultiUser::ApplyGravity(float dt) {
    // The owner's game already keeps its player on the floor.
    if (!Following())
        ZObjCharacter::ApplyGravity(dt);
}

void ZObjMultiUser::Follow(float dt) {
    const uint32_t at = followTime - ZRemoteMotion::kViewDelayMs;
    float goal[3];
    if (!path.PositionAt(at, goal))
        return;
    float gap[3] = {goal[0] - physical[0], goal[1] - physical[1], goal[2] - physical[2]};
    const float distance = std::sqrt(gap[0] * gap[0] + gap[1] * gap[1] + gap[2] * gap[2]);
    float next[3];
    if (distance > kJumpDistance || !(dt > 0.0f)) {
        std::memcpy(next, goal, sizeof next);
    } else {
        // At dt 0.016 the share is 0.16, so a gap of 10 units shrinks by 1.6. From dt 0.1 on it is
        // capped at 1, which lands on the goal without overshooting.
        const float share = std::fmin(1.0f, kCatchUpRate * dt);
        for (int k = 0; k < 3; ++k)
            next[k] = physical[k] + gap[k] * share;
    }
    // The owner's point is where its game keeps the player's eyes: the figure stands on the
    // floor below it, as the body's own gravity would put it.
    if (!spheres.empty() && world) {
        const float down[3] = {0.0f, -kFloorSearch, 0.0f};
        // The result is the fraction of the 64 units travelled before a hit: 0.25 lowers the
        // figure by 16. At 1 no floor was met and the height stays.
        const float f = SweepSphere(spheres[0], next, down, nullptr, nullptr);
        if (f < 1.0f)
            next[1] += down[1] * f;
    }
    // Face where it goes.
    const float dx = next[0] - physical[0], dz = next[2] - physical[2];
    // Below about 0.001 units of travel the direction is only noise, and the figure keeps its
    // facing.
    if (dx * dx + dz * dz > 1e-6f) {
        float f[3];
        GetForwardAxis(f);
        const float a = std::atan2(dz, dx) - std::atan2(f[2], f[0]);
        // The remainder picks the shorter way round: from 170 to -170 degrees it turns by 20, not
        // by -340.
        const float turn = std::remainder(a, 2.0f * 3.14159265f) * kUnitsPerRadian;
        if (std::isfinite(turn))
            AddYaw(turn);
    }
    for (int k = 0; k < 3; ++k)
        physical[k] = displayed[k] = next[k];
    SetPosition(physical);
    dirty |= kDirtyLight | kDirtyBounds | kDirtyRegions;
    const bool moving = path.SpeedAt(at) > kWalkingSpeed;
    // Starting the motion only on a change keeps it from restarting every frame. Clearing reported
    // allows one arrival line for each stop.
    if (moving != walking) {
        walking = moving;
        PlayMotion(moving ? kWalk : kStand, 1);
        reported = false;
    }
    // Height is left out because the body was lowered to the floor and stays below the owner's
    // point.
    const float across = std::sqrt(gap[0] * gap[0] + gap[2] * gap[2]);
    if (!walking && !reported && across < kStoodDistance) {
        reported = true;
        std::fprintf(stderr, "network: player %u stands at %.1f %.1f %.1f\n", owner, goal[0],
                     goal[1], goal[2]);
    }
}
