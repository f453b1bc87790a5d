/*
 * Runs a character's actions, gaze, speech and face from frame to frame. Messages and GoTo fill a
 * stack of integers on which an opcode lies above its operands; PreUpdate calls StepAction, which
 * takes the next opcode whenever the state is idle. Walking moves the body through the motion's
 * own root travel: StepAction decides in rootFree whether it counts, AdvanceMotion passes it to
 * AddMove, and AddMove notes when something stands in the way. StepAction reads that note and
 * calls OnBlocked once it has lasted too long.
 */
#include "characters/ZObjCharacter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "body/ZWorldLight.h"
#include "characters/ZDialogReader.h"
#include "foundation/ZMath.h"
#include "foundation/ZText.h"
#include "model/ZFrameOps.h"
#include "model/ZModel.h"
#include "model/ZRootMotion.h"
#include "world/ZWorld.h"

namespace {

constexpr float kThousandth = 0.001f;
// Half a turn is 65536 units, so a degree is about 364 of them and a whole turn 131072.
constexpr float kUnitsPerRadian = 65536.0f / 3.14f; // the sine table's step
constexpr float kEyeLift = 6.4f;
constexpr float kBlockAngle = 2912.7112f; // 8 degrees
constexpr float kLookTurn = 14563.556f;   // 40 degrees
constexpr float kBlockedTime = 2.0f;
constexpr const char* kStand = "서있기";
constexpr const char* kWalk = "걷기";
constexpr const char* kRun = "달리기";
constexpr const char* kCaption = "자막";
constexpr const char* kSoundManager = "사운드";
constexpr const char* kVoiceName = "나음성";
constexpr float kWideRadius = 160.0f;
constexpr float kNarrowRadius = 41.6f;
constexpr float kRootTurnLimit = 3640.889f; // 10 degrees a second
constexpr float kClimbProbe = 16.0f;
constexpr float kClimbLift = 16.32f;
constexpr float kBreathReach = 0.6f;

// The action stack holds integers, so coordinates travel as thousandths: 12.8 becomes 12800. The
// clamp keeps large values within int32_t, which limits a coordinate to about 2147483 units.
int32_t ToThousandths(float v) {
    const double t = std::round(double(v) * 1000.0);
    return static_cast<int32_t>(std::clamp(t, -2147483647.0, 2147483647.0));
}

} // namespace

ZObjCharacter::ZObjCharacter() {
    // Zeroed slots would claim sphere 0, which is a valid index; -1 stands for none.
    for (Capture& c : captures)
        c.sphere = -1;
}

ZObjCharacter::~ZObjCharacter() = default;

void ZObjCharacter::ConfigureCharacter(const char* args) {
    const char* a = args ? args : "";
    const size_t n = ZCp949Fit(a, std::strlen(a), kArgumentBytes - 1);
    arguments.assign(a, n);
    // A quote would end the argument text of the save early.
    for (char& c : arguments)
        if (c == '"')
            c = ' ';
    // Parses the kept copy rather than args, so the character is built from the same text that
    // SaveCreateLine writes.
    ReadBodyArguments(arguments.c_str(), createPos, createRot);
    motion.acceptInterruption = true;
    SetFlags(kFlagUpdate, 1);
}

void ZObjCharacter::SaveCreateLine(ZSaveText& out, const char* className, const char* name) const {
    out.Format("Create %s \"%s\"%s%s\n", className, arguments.c_str(), name ? " as " : "",
               name ? name : "");
    if (name)
        out.Format("Message %s \"위치 %.3f %.3f %.3f\"\n", name, physical[0], physical[1],
                   physical[2]);
}

// Drops whatever was on the stack. From the bottom it then holds kOpEnd, z, y, x, kOpPath; setting
// the state to idle also breaks off a wait or turn, so the next StepAction starts the path search.
void ZObjCharacter::GoTo(const float* point, const char* motionWord, const char* callbackFunction) {
    depth = 0;
    // The end of the walk first, so that the path's steps run before it.
    Push(kOpEnd);
    PushPoint(point, kOpPath);
    if (motionWord && motionWord[0]) {
        ZCopyText(walkWord, sizeof walkWord, motionWord);
        PlayMotion(motionWord, 1);
        turnRadius = std::strstr(motionWord, kRun) ? kWideRadius : kNarrowRadius;
    }
    if (callbackFunction)
        ZCopyText(callback, sizeof callback, callbackFunction);
    state = kIdle;
}

// Only records the name and marks the face; UpdateFace adds the mouth or eye suffix and plays it.
// Without a model nothing is recorded.
void ZObjCharacter::SetFace(const char* name) {
    if (!model || !name)
        return;
    ZCopyText(baseFace, sizeof baseFace, name);
    hasFace = true;
    faceDirty = true;
}

// line is an index into the old reader, so it must not outlive it.
void ZObjCharacter::UseDialog(std::unique_ptr<ZDialogReader> lines) {
    dialog = std::move(lines);
    speaking = false;
    line = -1;
}

bool ZObjCharacter::Speak(const char* key) {
    if (!dialog) {
        dialog = std::make_unique<ZDialogReader>();
        dialog->Load(kDialogFile);
    }
    const ZDialogEntry* e = dialog->Find(key);
    if (!e)
        return false;
    // The index is kept instead of the pointer. The subtraction needs the reader's entries to lie
    // in one array.
    line = static_cast<int32_t>(e - &dialog->At(0));
    speechClock = 0.0f;
    speaking = true;
    if (e->face[0])
        SetFace(e->face);
    if (!world)
        return true;
    char text[ZDialogEntry::kCaptionBytes + 32];
    // The caption stays one second longer than the line: a last time of 3.5 sends 4.500000 before
    // the comma.
    std::snprintf(text, sizeof text, "%f,%s", e->LastTime() + 1.0f, e->caption);
    world->SendMessage(kCaption, "문자출력", text);
    if (e->voice[0]) {
        // The engine keeps its voices as ADPCM files of the same name.
        char file[ZDialogEntry::kVoiceBytes];
        ZCopyText(file, sizeof file, e->voice);
        // Both extensions have three letters, so the swap is made in place: "a01.wav" becomes
        // "a01.adp".
        if (char* wav = std::strstr(file, "wav"))
            std::memcpy(wav, "adp", 3);
        char play[ZDialogEntry::kVoiceBytes + 48];
        std::snprintf(play, sizeof play, "%s,data/sound/voice/%s", kVoiceName, file);
        world->SendMessage(kSoundManager, "연주", play);
    }
    return true;
}

// Reached when the line's time runs out and from StopSpeaking, which also stops the voice. Marking
// the face dirty lets UpdateFace drop the open-mouth suffix.
void ZObjCharacter::EndLine() {
    speaking = false;
    mouthOpen = false;
    mouth = 0.0f;
    faceDirty = true;
    if (model)
        model->RotateBone("Jaw01", 0.0f, 1, nullptr);
}

void ZObjCharacter::StopSpeaking() {
    EndLine();
    if (world)
        world->SendMessage(kSoundManager, "연주멈춤", kVoiceName);
}

void ZObjCharacter::UpdateFace(float dt) {
    if (speaking) {
        const ZDialogEntry* e = dialog && line >= 0 && static_cast<size_t>(line) < dialog->Count()
                                    ? &dialog->At(line)
                                    : nullptr;
        if (e && speechClock < e->LastTime()) {
            mouth = e->MouthAt(speechClock);
            if (model)
                model->RotateBone("Jaw01", mouth * kJawPerUnit, 1, nullptr);
            // The face is marked only when the mouth crosses the threshold, not on every frame of
            // speech. Each opening also sends the message that Message answers with Breathe.
            if (mouth > kMouthOpen && !mouthOpen) {
                mouthOpen = true;
                faceDirty = true;
                Message("입김", "");
            } else if (mouth < kMouthOpen && mouthOpen) {
                mouthOpen = false;
                faceDirty = true;
            }
        } else {
            EndLine();
        }
        speechClock += dt;
    }
    if (!hasFace)
        return;
    if (blinkTimer <= 0.0f) {
        const float r = world ? static_cast<float>(world->Random().NextInt(1000)) : 500.0f;
        // Flipped first, so the timer gets the length of the state now beginning. With the
        // fallback 500 the eyes stay shut for 0.2 seconds and open for 4.5.
        eyesShut = !eyesShut;
        blinkTimer = eyesShut ? r * 0.001f * 0.2f + 0.1f : (r * 0.001f + 1.0f) * 3.0f;
        faceDirty = true;
    }
    blinkTimer -= dt;
    if (!faceDirty)
        return;
    faceDirty = false;
    char face[sizeof baseFace + 2];
    std::snprintf(face, sizeof face, "%s%s", baseFace, mouthOpen ? "m" : eyesShut ? "e" : "");
    // An open mouth outranks shut eyes, so a blink during an open mouth gives the same name again;
    // the comparison then keeps the animation from being restarted.
    if (std::strcmp(face, currentFace) != 0) {
        ZCopyText(currentFace, sizeof currentFace, face);
        if (model)
            model->PlayFaceAnim(currentFace);
    }
}

void ZObjCharacter::Breathe() {
    float f[12];
    const float* head = GetTransform(5);
    if (head)
        std::copy(head, head + 12, f);
    else
        GetEyeFrame(f);
    // A frame is twelve floats: side, up and forward axes in 0 to 8, position in 9 to 11. The
    // forward axis is normalised so that a scaled body does not push the origin farther out.
    float forward[3] = {f[6], f[7], f[8]};
    NormalizeVector(forward);
    for (int k = 0; k < 3; ++k) {
        breathOrigin[k] = f[9 + k] + kBreathReach * forward[k];
        breathDirection[k] = forward[k];
    }
    ++breathPuffs;
}

void ZObjCharacter::Climb(const char* objectName, const char* word) {
    ZObjBase* o = world ? world->FindObject(objectName) : nullptr;
    const int32_t point = BodyPartCode(word);
    const float* at = o ? o->GetTransform(point) : nullptr;
    if (!at)
        return;
    float f[12];
    // Copied because a frame from GetTransform can lie in a buffer that the next call overwrites.
    std::copy(at, at + 12, f);
    const float start[3] = {f[9], f[10] + kClimbProbe, f[11]};
    const float down[3] = {0.0f, -2.0f * kClimbProbe, 0.0f};
    ZHitPlane plane{};
    ZObjBase* hit = this;
    const float fraction = world->Trace(start, down, &plane, &hit, 0.0f, this);
    // The trace runs from 16 units above the point to 16 below. Hitting at fraction 0.5 means a
    // surface level with the point, and top is 16.32 - 32 * 0.5 = 0.32 above it. The trace skips
    // this character.
    const float top[3] = {f[9], f[10] + kClimbLift - 2.0f * kClimbProbe * fraction, f[11]};
    SetGravity(!gravity);
    depth = 0;
    // Pushed last to first: free movement on, up to the top, free movement off, the hook, done.
    Push(kOpEnd);
    Push(kOpHook);
    Push(1);
    Push(kOpClimb);
    PushPoint(top, kOpWalk);
    Push(0);
    Push(kOpClimb);
    state = kIdle;
    std::copy(top, top + 3, climbTo);
    float eye[12];
    const float* e = GetTransform(2);
    if (!e)
        e = GetEyeFrame(eye);
    // The head's place before the climb is kept, because the climb-down message walks back to it.
    std::copy(e + 9, e + 12, climbFrom);
    PlayMotion(kWalk, 1);
}

// The buffer is shared by all characters on a thread, so a caller must copy the frame before
// asking for another head.
float* ZObjCharacter::GetTransform(int32_t kind) {
    static thread_local float out[12];
    if (kind == 2 && model)
        if (ZBone* head = model->FindBone("Head")) {
            std::copy(head->world, head->world + 12, out);
            return out;
        }
    return ZObjBody::GetTransform(kind);
}

void ZObjCharacter::AdvanceMotion(float dt) {
    if (!model) {
        ZObjBody::AdvanceMotion(dt);
        return;
    }
    char was[64];
    ZCopyText(was, sizeof was, motion.Name());
    const float before = motion.Time();
    const bool playingBefore = motion.CurrentPhase() == ZMotionControl::Playing;
    ZObjBody::AdvanceMotion(dt);
    // Root travel counts only when the same motion was playing before and after the step. Across a
    // change of motion, before and the new time would belong to different motions. The name is
    // copied above because the base call may change it.
    if (!playingBefore || motion.CurrentPhase() != ZMotionControl::Playing ||
        std::strcmp(was, motion.Name()) != 0)
        return;
    const ZMotion* m = model->FindMotion(motion.Name());
    if (!m || !rootFree)
        return;
    const ZRootDelta d = ZRootMotionBetween(*model, *m, before, motion.Time());
    if (d.translation[0] == 0.0f && d.translation[2] == 0.0f)
        return;
    // The root's travel in the model's space, along the body's side and forward axes.
    float move[3];
    // The root's vertical travel is left out; height is changed elsewhere, by gravity and by
    // climbing.
    for (int k = 0; k < 3; ++k)
        move[k] = d.translation[0] * orientation[k] + d.translation[2] * orientation[6 + k];
    AddMove(move);
}

// Uses displayed for the position, while walking and collision work from physical. The root is
// pinned because AdvanceMotion has already moved the body by its travel, which would otherwise
// show twice.
void ZObjCharacter::PosePinned() {
    if (!model)
        return;
    std::copy(orientation, orientation + 9, frame);
    std::copy(displayed, displayed + 3, frame + 9);
    ZPose* pose = motion.Pose();
    if (const ZMotion* m = model->FindMotion(motion.Name()))
        ZPinRoot(*model, *m, pose);
    model->SetTransform(pose, frame);
    model->UpdateFrames(nullptr);
}

void ZObjCharacter::AfterUpdate(float) {
    PosePinned();
}

void ZObjCharacter::DrawModel(ZView* view) {
    if (!model || !view)
        return;
    PosePinned();
    // The clamp keeps alpha within 0 to 255 after scaling; 0.5 is cut to 127.
    model->SetOpacityAll(static_cast<int32_t>(std::clamp(alpha, 0.0f, 1.0f) * 255));
    // Lit by the level where each bone stands; without a level, in its own colours.
    ZWorldLight light(world);
    model->Light(world ? &light : nullptr);
    model->Render(view, 1);
}

bool ZObjCharacter::Push(int32_t value) {
    if (depth >= kStackSize)
        return false;
    stack[depth++] = value;
    return true;
}

// Room for all four values is checked first, so a point is never stored in part. {1.5, 0, -2} with
// kOpWalk is pushed as -2000, 0, 1500, 3, and so comes off as opcode, x, y, z.
bool ZObjCharacter::PushPoint(const float* p, int32_t opcode) {
    if (depth + 4 > kStackSize)
        return false;
    Push(ToThousandths(p[2]));
    Push(ToThousandths(p[1]));
    Push(ToThousandths(p[0]));
    Push(opcode);
    return true;
}

// An empty stack yields 0, which equals kOpEmpty; this is how RunOpcode comes to call NextAction
// when nothing is left to do.
int32_t ZObjCharacter::Pop() {
    return depth > 0 ? stack[--depth] : 0;
}

void ZObjCharacter::ClearActions() {
    depth = 0;
    state = kIdle;
}

// Takes one opcode and its operands. Opcodes that need time set a state for StepAction to work
// through; the others leave the state idle, so the next one is taken on the next step. Each case
// must pop exactly what was pushed for it, or later operands would be read as opcodes.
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
            // The path holds its point count first, then x, y, z for each point. A point takes
            // four places; above GoTo's kOpEnd 255 points fit (1 + 1020), while 256 would need
            // 1025 of 1024.
            const int32_t count = path ? static_cast<int32_t>(path[0]) : 0;
            // A path that does not fit on the stack is no path.
            if (count <= 0 || depth + 4 * count > kStackSize) {
                PathFailed();
                break;
            }
            // Pushed from the last point back, so that the first is on top and walked first.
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
            // Not used, but it must leave the stack, or it would be run as the next opcode.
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
                // Copied and cleared before the script runs, so that a GoTo started by the script
                // can set its own callback without losing it here.
                char name[sizeof callback];
                ZCopyText(name, sizeof name, callback);
                callback[0] = 0;
                RunScript(name);
            } else {
                // With no callback the next opcode runs within the same step; on an empty stack
                // that means NextAction.
                RunOpcode(dt);
            }
            break;
        case kOpClimb:
            // Operand 0 turns climbing on, and so does an operand that was the last value on the
            // stack. In Climb's sequence the 1 is popped with kOpHook and kOpEnd still below it,
            // so climbing ends.
            climbing = Pop() == 0 || depth == 0;
            break;
        case kOpHook:
            OpcodeHook();
            break;
        default:
            break;
    }
}

// Height plays no part; both directions are taken in the x-z plane. remainder folds the difference
// into half a turn either way, so 340 degrees comes out as -20, the shorter way round. A result
// that is not finite becomes 0.
float ZObjCharacter::YawTo(const float* point) {
    float f[3];
    GetForwardAxis(f);
    const float a =
        std::atan2(point[2] - physical[2], point[0] - physical[0]) - std::atan2(f[2], f[0]);
    const float turn = std::remainder(a, 2.0f * 3.14159265f) * kUnitsPerRadian;
    return std::isfinite(turn) ? turn : 0.0f;
}

void ZObjCharacter::AimHead() {
    // headTurn keeps this running for one more pass after the weight reaches 0, so that the bone
    // is put back straight.
    if (!model || (lookWeight <= 0.0f && headTurn == 0.0f))
        return;
    float angle = 0.0f;
    float at[3];
    bool have = false;
    if (lookName[0]) {
        ZObjBase* o = world ? world->FindObject(lookName) : nullptr;
        const float* f = o ? o->GetTransform(2) : nullptr;
        // An object without a head frame is looked at by its position. When the named object is
        // not found, the angle stays 0 and the head goes straight.
        if (f || o) {
            const float* p = f ? f + 9 : o->Position();
            std::copy(p, p + 3, at);
            have = true;
        }
    } else {
        std::copy(lookPoint, lookPoint + 3, at);
        have = true;
    }
    if (have && lookWeight > 0.0f) {
        angle = YawTo(at);
        // Beyond 40 degrees the body turns and the head keeps to its limit.
        if (std::fabs(angle) > kLookTurn) {
            AddYaw(angle - std::copysign(kLookTurn, angle));
            angle = std::copysign(kLookTurn, angle);
        }
        // For a target 70 degrees off, AddYaw gets 30 at once and the head 40 times the weight, so
        // the body's share does not fade in with the weight.
        angle *= lookWeight;
    }
    headTurn = angle;
    model->RotateBone("Head", headTurn, 1, nullptr);
}

void ZObjCharacter::TurnToward(const float* goal, float dt, float* turned) {
    float turn = YawTo(goal);
    const float limit = kTurnRate * dt;
    turn = std::clamp(turn, -limit, limit);
    *turned = turn;
    // Turns under one degree a second are not applied, though turned still reports them. With a
    // step of 1/30 second a turn is at most 4 degrees, and one below 1/30 degree is ignored.
    if (std::fabs(turn) >= 364.0889f * dt)
        AddYaw(turn);
}

// Moves the current action on by one step. An action that ends only sets the state to idle; the
// opcode after it is taken on the next call.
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
            // A blockedSince of 0 means the way is free. The blocker is looked up by id only now
            // and may be null.
            if (blockedSince > 0.0f && clock - blockedSince > kBlockedTime) {
                ZObjBase* blocker = world ? world->FindById(blockerId) : nullptr;
                blockedSince = 0.0f;
                OnBlocked(blocker);
                break;
            }
            const float dx = target[0] - physical[0], dz = target[2] - physical[2];
            const float distance = std::sqrt(dx * dx + dz * dz);
            // Within 11.2 units the walk goes on as long as it gets nearer. With distances 12, 9,
            // 5, 6 arrival becomes 9, then 5, and the 6 ends the walk. Standing still inside the
            // radius ends it as well.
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
            // The walk's own travel waits while the character turns sharply or the turn would
            // carry it past the point.
            const float radians = std::fabs(turned) / kUnitsPerRadian;
            // Near the point the second test decides: half a degree at the running radius of 160
            // gives 160 * sin(0.5 degrees), about 1.4, so the body holds still when closer than
            // that.
            rootFree = std::fabs(turned) < kRootTurnLimit * dt &&
                       turnRadius * std::sin(radians) <= distance;
            if (climbing && target[1] > physical[1]) {
                const float rise = target[1] - physical[1];
                // The rise is in proportion to the height left and never passes the target: 10
                // units left, dt 0.01 and arrival 11.2 give about 0.29. The floor of 0.01 avoids a
                // division by zero.
                physical[1] += std::min(rise, dt * rise * 32.0f / std::max(arrival, 0.01f));
            }
            break;
        }
        case kTurning: {
            const float limit = kTurnRate * dt;
            // The clamp makes the last step exactly what is left, so the turn ends on its angle;
            // 90 degrees take 0.75 seconds.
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

// rootFree is reset before StepAction, which may withdraw it for this frame. The look weight is
// moved on before AimHead uses it.
void ZObjCharacter::PreUpdate(float dt) {
    rootFree = true;
    StepAction(dt);
    // The look messages set a rate of 0.5, a full turn of the gaze in 2 seconds; looking away at
    // -1.25 takes 0.8. At either end the rate is cleared.
    lookWeight = std::clamp(lookWeight + lookRate * dt, 0.0f, 1.0f);
    if (lookWeight <= 0.0f || lookWeight >= 1.0f)
        lookRate = 0.0f;
    AimHead();
    UpdateFace(dt);
    if (breath && !speaking && world) {
        // The first pass only sets a time, so the first puff does not come at once. While
        // speaking, puffs come from UpdateFace instead.
        if (nextBreath <= 0.0f)
            nextBreath = clock + 3.0f + world->Random().NextFloat();
        if (clock >= nextBreath) {
            nextBreath = clock + 3.0f + world->Random().NextFloat();
            Message("입김", "");
        }
    }
}

// Climbing skips collision and moves both positions directly. Otherwise the move always goes on to
// the body; the trace here only records whether a walk is blocked.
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
            // Compares the move with the direction straight into the surface. Only a hit within 8
            // degrees of head-on counts as blocked, so gliding along a wall does not.
            const float a = std::atan2(d[2], d[0]) - std::atan2(-plane.normal[2], -plane.normal[0]);
            along = std::fabs(std::remainder(a, 2.0f * 3.14159265f)) * kUnitsPerRadian;
        }
        if (f < 1.0f && along < kBlockAngle) {
            // Set only on the first blocked move, so the time runs from there. The tiny minimum
            // keeps a clock of 0 from reading as not blocked.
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
    // Gravity would work against the rise that StepAction gives a climber.
    if (!climbing)
        ZObjBody::ApplyGravity(dt);
}

// Fills the caller's twelve floats and returns them. Without a head bone the body's axes and
// displayed position serve; in both cases the height is raised by 6.4.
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
    // The body takes only the part beyond 40 degrees: a view 50 degrees off turns it by 10, and
    // one within the limit leaves it alone.
    if (std::fabs(turn) >= kLookTurn)
        AddYaw(turn - std::copysign(kLookTurn, turn));
}

// The blocked walk is already off the stack, so after turning to its target the character goes on
// with the next action, not with that point.
void ZObjCharacter::OnBlocked(ZObjBase*) {
    state = kIdle;
    PushPoint(target, kOpLook);
    // The turn's mode goes under the point.
    if (depth >= 4 && depth < kStackSize) {
        // Moves the four values up from the top down, so that none is overwritten before it is
        // copied. The 0 put in the gap is the operand kOpLook pops last.
        for (int i = depth; i > depth - 4; --i)
            stack[i] = stack[i - 1];
        stack[depth - 4] = 0;
        ++depth;
    }
}

// Takes the first free slot. A word whose code is 0 leaves the slot free and also gives false. An
// object that is not found still takes the slot, with id 0, and the result is true.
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
        // There is no early exit, so every slot at this point is freed.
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
        // Capture{} sets the sphere to 0, a valid index, so none must be marked again.
        c.sphere = -1;
    }
}

// Each line is the message that makes Message call CaptureObject again; spheres are not part of
// it.
void ZObjCharacter::SaveCaptures(ZSaveText& out, const char* name) const {
    for (const Capture& c : captures)
        if (c.point)
            out.Format("Message %s \"캡춰 %s %s\"\n", name ? name : "", c.name, c.word);
}

// Handled verbs return 0, except that a line that cannot be spoken gives 1. Verbs unknown here go
// to the body with their arguments whole.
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
            // Looks for a slot that carries this object and has no sphere yet, so a repeated
            // message adds no second one to the same slot.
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
                // Dividing by the squared length undoes the body's scale: with an axis of length
                // 2, an offset of 4 along it gives 8 / 4 = 2 in the body's own units.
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
        if (ReadFloats(args, lookPoint, 3)) {
            // AimHead prefers a name to the point, so the name must go.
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
        if (!ReadFloats(args, p, 3, &after))
            return 0;
        char walk[32] = {};
        after = NextWord(after, walk);
        char fn[64] = {};
        if (const char* s = std::strstr(after, "*script "))
            NextWord(s + 8, fn);
        GoTo(p, walk, fn[0] ? fn : nullptr);
    } else if (is("대화") || is("말하기")) {
        return Speak(word) ? 0 : 1;
    } else if (is("닥쳐")) {
        StopSpeaking();
    } else if (is("표정바꿔")) {
        SetFace(word);
    } else if (is("오르기")) {
        char pointWord[32] = {};
        NextWord(rest, pointWord);
        Climb(word, pointWord);
    } else if (is("내려오기")) {
        SetGravity(true);
        // Pushes a fresh path to where the head was before the climb, replacing any action still
        // on the stack.
        GoTo(climbFrom, kWalk);
    } else if (is("입김")) {
        Breathe();
    } else {
        return ZObjBody::Message(verb, args);
    }
    return 0;
}
