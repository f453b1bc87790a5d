#include "characters/ZObjCharacter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/ZMath.h"
#include "foundation/ZText.h"
#include "model/ZFrameOps.h"
#include "model/ZModel.h"
#include "world/ZWorld.h"

namespace {

constexpr float kThousandth = 0.001f;
constexpr float kUnitsPerRadian = 65536.0f / 3.14f; // the sine table's step
constexpr float kEyeLift = 6.4f;
constexpr float kBlockAngle = 2912.7112f; // 8 degrees
constexpr float kLookTurn = 14563.556f;   // 40 degrees
constexpr float kBlockedTime = 2.0f;
constexpr const char* kStand = "서있기";

int32_t ToThousandths(float v) {
    const double t = std::round(double(v) * 1000.0);
    return static_cast<int32_t>(std::clamp(t, -2147483647.0, 2147483647.0));
}

bool ParseFloat3(const char* text, float* out, const char** after) {
    const char* p = text ? text : "";
    for (int i = 0; i < 3; ++i) {
        char* end = nullptr;
        out[i] = std::strtof(p, &end);
        if (end == p || !std::isfinite(out[i]))
            return false;
        p = end;
    }
    if (after)
        *after = p;
    return true;
}

} // namespace

ZObjCharacter::ZObjCharacter() {
    for (Capture& c : captures)
        c.sphere = -1;
}

bool ZObjCharacter::Push(int32_t value) {
    if (depth >= kStackSize)
        return false;
    stack[depth++] = value;
    return true;
}

bool ZObjCharacter::PushPoint(const float* p, int32_t opcode) {
    if (depth + 4 > kStackSize)
        return false;
    Push(ToThousandths(p[2]));
    Push(ToThousandths(p[1]));
    Push(ToThousandths(p[0]));
    Push(opcode);
    return true;
}

int32_t ZObjCharacter::Pop() {
    return depth > 0 ? stack[--depth] : 0;
}

void ZObjCharacter::ClearActions() {
    depth = 0;
    state = kIdle;
}

void ZObjCharacter::RunOpcode(float dt) {
    const int32_t op = Pop();
    auto popPoint = [this](float* p) {
        for (int k = 0; k < 3; ++k)
            p[k] = static_cast<float>(Pop()) * kThousandth;
    };
    switch (op) {
        case kOpEmpty:
            NextAction(dt);
            break;
        case kOpWait:
            state = kWaiting;
            waitTimer = static_cast<float>(Pop()) * kThousandth;
            PlayMotion(kStand, 1);
            break;
        case kOpPath: {
            float goal[3];
            popPoint(goal);
            const float from[3] = {physical[0], physical[1] + kPathLift, physical[2]};
            const float* path = world ? world->PointQuery(from, goal) : nullptr;
            const int32_t count = path ? static_cast<int32_t>(path[0]) : 0;
            // A path that does not fit on the stack is no path.
            if (count <= 0 || depth + 4 * count > kStackSize) {
                PathFailed();
                break;
            }
            for (int32_t i = count - 1; i >= 0; --i)
                PushPoint(path + 1 + 3 * i, kOpWalk);
            break;
        }
        case kOpWalk:
            popPoint(target);
            state = kWalking;
            arrival = kArrival;
            blockedSince = 0.0f;
            break;
        case kOpLook: {
            float p[3];
            popPoint(p);
            Pop(); // the turn's mode
            float d[3] = {p[0] - physical[0], 0.0f, p[2] - physical[2]};
            float f[3];
            GetForwardAxis(f);
            const float a = std::atan2(d[2], d[0]) - std::atan2(f[2], f[0]);
            float turn = std::remainder(a, 2.0f * 3.14159265f) * kUnitsPerRadian;
            if (std::isfinite(turn) && std::fabs(turn) > 0) {
                remainingTurn = turn;
                state = kTurning;
            }
            blockedSince = 0.0f;
            break;
        }
        case kOpEnd:
            PlayMotion(kStand, 1);
            if (callback[0]) {
                char name[sizeof callback];
                ZCopyText(name, sizeof name, callback);
                callback[0] = 0;
                RunScript(name);
            } else {
                RunOpcode(dt);
            }
            break;
        case kOpClimb:
            climbing = Pop() == 0 || depth == 0;
            break;
        case kOpHook:
            OpcodeHook();
            break;
        default:
            break;
    }
}

void ZObjCharacter::TurnToward(const float* goal, float dt, float* turned) {
    float f[3];
    GetForwardAxis(f);
    const float a =
        std::atan2(goal[2] - physical[2], goal[0] - physical[0]) - std::atan2(f[2], f[0]);
    float turn = std::remainder(a, 2.0f * 3.14159265f) * kUnitsPerRadian;
    const float limit = kTurnRate * dt;
    turn = std::clamp(turn, -limit, limit);
    *turned = turn;
    if (std::fabs(turn) >= 364.0889f * dt)
        AddYaw(turn);
}

void ZObjCharacter::StepAction(float dt) {
    switch (state) {
        case kIdle:
            RunOpcode(dt);
            break;
        case kWaiting:
            waitTimer -= dt;
            if (waitTimer <= 0.0f)
                state = kIdle;
            break;
        case kWalking: {
            if (blockedSince > 0.0f && clock - blockedSince > kBlockedTime) {
                ZObjBase* blocker = world ? world->FindById(blockerId) : nullptr;
                blockedSince = 0.0f;
                OnBlocked(blocker);
                break;
            }
            const float dx = target[0] - physical[0], dz = target[2] - physical[2];
            const float distance = std::sqrt(dx * dx + dz * dz);
            if (distance < kArrival) {
                if (distance >= arrival) {
                    state = kIdle;
                    arrival = kArrival;
                    break;
                }
                arrival = distance;
            }
            float turned = 0.0f;
            TurnToward(target, dt, &turned);
            if (climbing && target[1] > physical[1]) {
                const float rise = target[1] - physical[1];
                physical[1] += std::min(rise, dt * rise * 32.0f / std::max(arrival, 0.01f));
            }
            break;
        }
        case kTurning: {
            const float limit = kTurnRate * dt;
            const float step = std::clamp(remainingTurn, -limit, limit);
            AddYaw(step);
            remainingTurn -= step;
            if (std::fabs(remainingTurn) < 1e-3f)
                state = kIdle;
            break;
        }
        default:
            state = kIdle;
            break;
    }
}

void ZObjCharacter::PreUpdate(float dt) {
    StepAction(dt);
    lookWeight = std::clamp(lookWeight + lookRate * dt, 0.0f, 1.0f);
    if (lookWeight <= 0.0f || lookWeight >= 1.0f)
        lookRate = 0.0f;
}

void ZObjCharacter::AddMove(const float* d) {
    if (climbing) {
        for (int k = 0; k < 3; ++k)
            physical[k] += d[k], displayed[k] += d[k];
        return;
    }
    if (state == kWalking && world) {
        ZHitPlane plane{};
        ZObjBase* hit = nullptr;
        const float f = TraceSpheres(physical, d, &plane, &hit);
        float along = 0.0f;
        if (f < 1.0f) {
            const float a = std::atan2(d[2], d[0]) - std::atan2(-plane.normal[2], -plane.normal[0]);
            along = std::fabs(std::remainder(a, 2.0f * 3.14159265f)) * kUnitsPerRadian;
        }
        if (f < 1.0f && along < kBlockAngle) {
            if (blockedSince <= 0.0f)
                blockedSince = std::max(clock, 1e-6f);
            blockerId = hit ? hit->ObjectId() : 0;
        } else {
            blockedSince = 0.0f;
            blockerId = 0;
        }
    }
    ZObjBody::AddMove(d);
}

void ZObjCharacter::ApplyGravity(float dt) {
    if (!climbing)
        ZObjBody::ApplyGravity(dt);
}

float* ZObjCharacter::GetEyeFrame(float* out) {
    ZBone* bone = model ? model->FindBone("Head") : nullptr;
    const float* head = bone ? bone->world : nullptr;
    if (head)
        std::copy(head, head + 12, out);
    else {
        std::copy(orientation, orientation + 9, out);
        std::copy(displayed, displayed + 3, out + 9);
    }
    out[10] += kEyeLift;
    return out;
}

void ZObjCharacter::SetLookFrame(const float* lookFrame) {
    std::copy(lookFrame, lookFrame + 12, eyeFrame);
    float f[3];
    GetForwardAxis(f);
    const float a = std::atan2(lookFrame[8], lookFrame[6]) - std::atan2(f[2], f[0]);
    const float turn = std::remainder(a, 2.0f * 3.14159265f) * kUnitsPerRadian;
    if (std::fabs(turn) >= kLookTurn)
        AddYaw(turn - std::copysign(kLookTurn, turn));
}

void ZObjCharacter::OnBlocked(ZObjBase*) {
    state = kIdle;
    PushPoint(target, kOpLook);
    // The turn's mode goes under the point.
    if (depth >= 4 && depth < kStackSize) {
        for (int i = depth; i > depth - 4; --i)
            stack[i] = stack[i - 1];
        stack[depth - 4] = 0;
        ++depth;
    }
}

bool ZObjCharacter::CaptureObject(const char* name, const char* word) {
    for (Capture& c : captures) {
        if (c.point)
            continue;
        ZCopyText(c.name, sizeof c.name, name ? name : "");
        ZCopyText(c.word, sizeof c.word, word ? word : "");
        c.point = BodyPartCode(c.word);
        c.sphere = -1;
        if (!c.point) {
            c.name[0] = c.word[0] = 0;
            return false;
        }
        ZObjBase* o = world ? world->FindObject(c.name) : nullptr;
        c.objectId = o ? o->ObjectId() : 0;
        if (o) {
            char text[48];
            std::snprintf(text, sizeof text, "%u %s", ObjectId(), c.word);
            o->Message("attached", text);
        }
        return true;
    }
    return false;
}

void ZObjCharacter::Release(int32_t point) {
    if (!point)
        return;
    for (Capture& c : captures) {
        if (c.point != point)
            continue;
        if (ZObjBase* o = world ? world->FindById(c.objectId) : nullptr)
            o->Message("detached", "");
        // Only this slot's own sphere goes; the later ones move down one place.
        if (c.sphere >= 0 && RemoveSphere(c.sphere)) {
            for (Capture& other : captures)
                if (&other != &c && other.sphere > c.sphere)
                    --other.sphere;
            stepUp = true;
        }
        c = Capture{};
        c.sphere = -1;
    }
}

void ZObjCharacter::SaveCaptures(ZSaveText& out, const char* name) const {
    for (const Capture& c : captures)
        if (c.point)
            out.Format("Message %s \"캡춰 %s %s\"\n", name ? name : "", c.name, c.word);
}

int32_t ZObjCharacter::Message(const char* verb, const char* args) {
    if (!verb)
        return 0;
    if (!args)
        args = "";
    auto is = [verb](const char* v) { return std::strcmp(verb, v) == 0; };
    char word[64] = {};
    const char* rest = NextWord(args, word);
    if (is("캡춰")) {
        char pointWord[32] = {};
        NextWord(rest, pointWord);
        CaptureObject(word, pointWord);
    } else if (is("놓기")) {
        Release(BodyPartCode(word));
    } else if (is("브러시스피어추가")) {
        char* end = nullptr;
        const float radius = std::strtof(args, &end);
        const unsigned long id = std::strtoul(end, nullptr, 10);
        if (!std::isfinite(radius) || radius < 0 || id == 0 || id > 0xFFFFFFFFul)
            return 0;
        for (Capture& c : captures) {
            if (!c.point || c.objectId != id || c.sphere >= 0)
                continue;
            float f[12];
            const float* at = GetTransform(c.point);
            if (!at) {
                GetEyeFrame(f);
                at = f;
            }
            const float world3[3] = {at[9] - physical[0], at[10] - physical[1],
                                     at[11] - physical[2]};
            float local[3];
            for (int k = 0; k < 3; ++k) {
                const float* r = orientation + 3 * k;
                const float len2 = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
                local[k] = len2 > 0
                               ? (r[0] * world3[0] + r[1] * world3[1] + r[2] * world3[2]) / len2
                               : 0.0f;
            }
            c.sphere = AddSphere(local, radius);
            if (c.sphere >= 0)
                stepUp = false;
            break;
        }
    } else if (is("바라보기") || is("쳐다보기")) {
        ZCopyText(lookName, sizeof lookName, word);
        lookRate = 0.5f;
    } else if (is("위치바라보기")) {
        if (ParseFloat3(args, lookPoint, nullptr)) {
            lookName[0] = 0;
            lookRate = 0.5f;
        }
    } else if (is("쳐다보지말기")) {
        lookRate = -1.25f;
    } else if (is("Action")) {
        PlayMotion(word, 1);
    } else if (is("연주멈춤") || is("Stop")) {
        ClearActions();
    } else if (is("이동")) {
        float p[3];
        const char* after = nullptr;
        if (!ParseFloat3(args, p, &after))
            return 0;
        char walk[32] = {};
        after = NextWord(after, walk);
        if (const char* s = std::strstr(after, "*script ")) {
            char fn[64] = {};
            NextWord(s + 8, fn);
            ZCopyText(callback, sizeof callback, fn);
        }
        // The end of the walk first, so that the path's steps run before it.
        if (Push(kOpEnd) && !PushPoint(p, kOpPath))
            Pop();
        if (walk[0])
            PlayMotion(walk, 1);
        state = kIdle;
    } else {
        return ZObjBody::Message(verb, args);
    }
    return 0;
}
