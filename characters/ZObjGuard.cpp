/*
 * Runs a guard through three moods held in mind: patrol, alert and chase. StepAction hands each
 * step to the method of the current mood, which tests sight with Look and may change the mood
 * through BecomeAlert, BecomeChaser or ReturnToPatrol. These three clear the action stack and the
 * alert's own stack of sub-steps, so nothing of the old mood runs on. On patrol NextAction feeds
 * chart lines to RunCommand and keeps the last one, to be run again after an interruption. Scripts
 * come in through Message, where a heard footstep can also raise the alert.
 */
#include "characters/ZObjGuard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/ZMath.h"
#include "foundation/ZText.h"
#include "model/ZModel.h"
#include "world/ZCommands.h"
#include "world/ZScriptValue.h"
#include "world/ZWorld.h"

namespace {

constexpr float kUnitsPerRadian = 65536.0f / 3.14f; // the sine table's step
constexpr float kTwoPi = 2.0f * 3.14159265f;
// Turn units count 131072 to the full circle, so one degree is 364.0889 units.
constexpr float kTurnRate = 43690.668f;   // 120 degrees a second
constexpr float kMinTurnRate = 364.0889f; // 1 degree a second
constexpr float kFacing = 3640.889f;      // 10 degrees
constexpr float kRunsWhile = 2730.6667f;  // 7.5 degrees
constexpr float kStareAngle = 20.0f;      // turn units
constexpr float kNearCheck = 640.0f;
constexpr float kCheckSoon = 4.0f;
constexpr float kCheckLater = 10.0f;
constexpr const char* kStand = "서있기";
constexpr const char* kWalk = "걷기";
constexpr const char* kRun = "달리기";
constexpr const char* kWhistle = "호루라기불기";
constexpr const char* kWhoIsThere = "수위_음(누구냐).wav";
constexpr const char* kLostHim = "수위_음(놓쳤다제길).wav";
constexpr const char* kLaughs[2] = {"수위_웃음1.wav", "수위_웃음2.wav"};

float Horizontal(const float* a, const float* b) {
    const float dx = a[0] - b[0], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dz * dz);
}

} // namespace

ZObjGuard::ZObjGuard() = default;

ZObjBase* ZObjGuard::Create(const char* args) {
    auto* guard = new ZObjGuard();
    const char* a = args ? args : "";
    guard->ConfigureCharacter(a);
    guard->SetFlags(kFlagDrawMain, 1);
    if (GetArg(a, "*chart", "%s", guard->chartName) && guard->chartName[0] &&
        !guard->chart.Load(kChartFile, guard->chartName))
        std::fprintf(stderr, "guard: no chart %s in %s; it stands and watches\n", guard->chartName,
                     kChartFile);
    // Read into a scratch buffer, so that without *target the default name in targetName stays.
    char target[sizeof guard->targetName] = {};
    if (GetArg(a, "*target", "%s", target) && target[0])
        ZCopyText(guard->targetName, sizeof guard->targetName, target);
    if (GetArg(a, "*factor", "%s", guard->factor) && guard->factor[0])
        guard->tuning.Load(kTuningFile, guard->factor);
    guard->stairSmoothing = true;
    guard->stepUp = true;
    guard->UseBoxForSweeps(true);
    guard->Message("어택박스설정", "attack");
    return guard;
}

// The target must be in the world before the guard is attached. Otherwise the guard has itself
// deleted, and targetId stays unset.
void ZObjGuard::OnAttach() {
    ZObjCharacter::OnAttach();
    ZScriptValue key;
    key.SetString("수위키");
    SetVariable("UserItem", key);
    ZObjBase* target = world ? world->FindObject(targetName) : nullptr;
    if (!target) {
        // A guard with nobody to watch for has nothing to do.
        if (world)
            world->DeleteObject(this, false);
        return;
    }
    targetId = target->ObjectId();
}

// Items are written as 획득 messages, so a load passes through Acquire again, which also makes the
// flash object anew.
void ZObjGuard::Save(ZSaveText& out, const char* name) {
    SaveCreateLine(out, "ZObjGuard", name);
    for (const std::string& item : items)
        out.Format("Message %s \"획득 %s\"\n", name ? name : "", item.c_str());
}

// Searches by id first and by name when that finds nothing. The new id, or 0, is stored, so while
// the target is missing each call tries the name again. An object that is no ZObjBody gives null.
ZObjBody* ZObjGuard::Target() {
    if (!world)
        return nullptr;
    ZObjBase* o = targetId ? world->FindById(targetId) : nullptr;
    if (!o) {
        // Gone, or made again under the same name (a loaded game): found by name once more.
        o = world->FindObject(targetName);
        targetId = o ? o->ObjectId() : 0;
    }
    return dynamic_cast<ZObjBody*>(o);
}

// The centre is the origin of frame 1, floats 9 to 11 of its twelve. For a null object the result
// is false and out is not written.
bool ZObjGuard::BodyCentre(ZObjBase* o, float* out) {
    if (!o)
        return false;
    const float* f = o->GetTransform(1);
    const float* p = f ? f + 9 : o->Position();
    if (auto* body = dynamic_cast<ZObjBody*>(o); body && !f)
        p = body->PhysicalPosition();
    std::copy(p, p + 3, out);
    return true;
}

// Kinds 2 and 3 share one buffer per thread, so the next such call overwrites the frame returned
// before.
float* ZObjGuard::GetTransform(int32_t kind) {
    static thread_local float out[12];
    if (kind == 2 || kind == 3) {
        // The eye and the hand look the way the guard faces, whatever the bones do.
        const float* at = kind == 2 ? ZObjCharacter::GetTransform(2) : ZObjBody::GetTransform(3);
        float origin[3];
        if (at) {
            std::copy(at + 9, at + 12, origin);
        } else {
            std::copy(displayed, displayed + 3, origin);
            origin[1] += kind == 2 ? 50.0f : 26.0f;
        }
        for (int r = 0; r < 3; ++r) {
            float axis[3] = {orientation[3 * r], orientation[3 * r + 1], orientation[3 * r + 2]};
            NormalizeVector(axis);
            std::copy(axis, axis + 3, out + 3 * r);
        }
        std::copy(origin, origin + 3, out + 9);
        return out;
    }
    return ZObjCharacter::GetTransform(kind);
}

// Red sits in the lowest byte. The weighted sum runs from 0 to 255, so white gives 0.6 + 255 *
// 0.0015625 = 0.998, and a point without a light record 0.6. Callers multiply a distance limit by
// it, so a target in the dark must be nearer to count.
float ZObjGuard::LightFactor(const float* point) {
    ZLightRecord* light = world ? world->LightAt(point) : nullptr;
    if (!light)
        return 0.6f;
    const uint32_t c = light->litColour;
    const float r = static_cast<float>(c & 0xFF), g = static_cast<float>(c >> 8 & 0xFF),
                b = static_cast<float>(c >> 16 & 0xFF);
    return 0.6f + (0.299f * r + 0.587f * g + 0.114f * b) * 0.0015625f;
}

// Without a target the result is unseen, with distance and angle 0. When something hides the
// target both are still filled in: PatrolStep picks its next check by that distance, and ChaseStep
// decides by it when to give up.
ZObjGuard::Sight ZObjGuard::Look(int32_t mode) {
    Sight s;
    ZObjBody* target = Target();
    if (!target || !world)
        return s;
    ++sightTests;
    float from[3], to[3];
    // Frames may share one buffer: each is copied before the next is asked for.
    const float* g = GetTransform(mode);
    if (g)
        std::copy(g + 9, g + 12, from);
    else
        BodyCentre(this, from);
    const float* t = target->GetTransform(mode);
    if (t)
        std::copy(t + 9, t + 12, to);
    else
        BodyCentre(target, to);
    const float v[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    s.distance = length;
    s.angle = YawTo(to);
    // A line from frame to frame: anything but the target in the way hides it. (A sweep of the
    // body's spheres would graze the floor on its way to a target whose frame stands lower.)
    ZHitPlane plane{};
    ZObjBase* hit = this;
    // A fraction of 1 means the line met nothing, which counts as seen just as meeting the target
    // does. The distance then ends where the line was stopped: 0.9 of a 100 unit line gives 90.
    const float fraction = world->Trace(from, v, &plane, &hit, 0.0f, this);
    if (fraction < 1.0f && hit != target)
        return s;
    s.seen = true;
    s.distance = fraction * length;
    return s;
}

void ZObjGuard::PlayVoice(const char* file) {
    char line[192];
    std::snprintf(line, sizeof line, "%f %f %f data/sound/enemy/%s", physical[0], physical[1],
                  physical[2], file);
    SendSound("연주3d", line);
}

bool ZObjGuard::PushSub(int32_t step) {
    if (subDepth >= kSubStackSize)
        return false;
    subSteps[subDepth++] = step;
    return true;
}

// An empty stack gives kSubNone, which AlertStep takes as the end of the alert.
int32_t ZObjGuard::PopSub() {
    return subDepth > 0 ? subSteps[--subDepth] : kSubNone;
}

void ZObjGuard::TurnTo(float angle, float dt) {
    if (std::fabs(angle) < kMinTurnRate * dt)
        return;
    const float limit = kTurnRate * dt;
    AddYaw(std::clamp(angle, -limit, limit));
}

// The call is spoken only on leaving patrol, so an alert raised again at a new point starts over
// silently.
void ZObjGuard::BecomeAlert(const float* point) {
    if (mind == kPatrol)
        PlayVoice(kWhoIsThere);
    mind = kAlert;
    std::copy(point, point + 3, alertPoint);
    ClearActions();
    // Popped from the top, the steps run as turn, far approach, note, look around, near approach,
    // note, look around, return. The far approach is left out when the eye is within 32 units of
    // the point.
    subDepth = 0;
    // Pushed last to first.
    PushSub(kSubReturn);
    PushSub(kSubLookAround);
    PushSub(kSubNote);
    PushSub(kSubApproachNear);
    PushSub(kSubLookAround);
    PushSub(kSubNote);
    float eye[3];
    const float* e = GetTransform(2);
    std::copy(e + 9, e + 12, eye);
    const float dx = eye[0] - point[0], dy = eye[1] - point[1], dz = eye[2] - point[2];
    if (std::sqrt(dx * dx + dy * dy + dz * dz) > kApproachNear)
        PushSub(kSubApproachFar);
    PushSub(kSubTurn);
}

void ZObjGuard::BecomeChaser() {
    mind = kChase;
    ClearActions();
    subDepth = 0;
    chaseStart = true;
    lostSight = false;
    giveUpRunning = false;
    nextLaugh = clock + kLaughEvery;
}

void ZObjGuard::ReturnToPatrol() {
    if (mind == kChase)
        PlayVoice(kLostHim);
    mind = kPatrol;
    ClearActions();
    subDepth = 0;
    striking = false;
    giveUpRunning = false;
    if (staring) {
        Message("쳐다보지말기", "");
        staring = false;
    }
    nextCheck = clock;
    // The chart line that was running when the guard was called away.
    if (lastLine[0]) {
        // The line runs from its beginning: a wait counts its full time again, and a go-to sets
        // out from where the guard now stands. Running a copy lets lastLine change meanwhile.
        char again[sizeof lastLine];
        ZCopyText(again, sizeof again, lastLine);
        RunCommand(again);
    } else {
        PlayMotion(kStand, 1);
    }
}

void ZObjGuard::StepAction(float dt) {
    switch (mind) {
        case kAlert:
            AlertStep(dt);
            break;
        case kChase:
            ChaseStep(dt);
            break;
        default:
            PatrolStep(dt);
            break;
    }
}

void ZObjGuard::NextAction(float) {
    if (mind == kPatrol) {
        char line[ZGuardChart::kLineBytes];
        if (chart.NextLine(line, sizeof line)) {
            ZCopyText(lastLine, sizeof lastLine, line);
            RunCommand(line);
        }
    } else if (mind == kChase) {
        float p[3];
        if (BodyCentre(Target(), p))
            GoTo(p, kRun);
    }
}

void ZObjGuard::PatrolStep(float dt) {
    if (clock > nextCheck) {
        const Sight s = Look(1);
        if (s.seen) {
            float at[3];
            BodyCentre(Target(), at);
            // Within half of patrolAngle to either side the target is noticed at any distance;
            // outside it, only within patrolDistance times the light factor. With a patrolAngle of
            // 32768 (90 degrees), an angle of 10000 is inside the limit of 16384.
            const bool outside = std::fabs(s.angle) >= 0.5f * tuning.patrolAngle;
            if (!(outside && s.distance > LightFactor(at) * tuning.patrolDistance)) {
                BecomeAlert(at);
                return;
            }
            // Seen too far off to be noticed: the patrol goes on and the next frame looks again.
        } else {
            // A hidden target is looked for again after 4 seconds if nearer than 640 units, else
            // after 10. A missing target has distance 0 and counts as near.
            nextCheck = clock + (s.distance < kNearCheck ? kCheckSoon : kCheckLater);
        }
    }
    ZObjCharacter::StepAction(dt);
}

void ZObjGuard::AlertStep(float dt) {
    // The step is taken off first and pushed back while it has more to do. A step that just breaks
    // is finished, and the one below it runs in the next frame.
    int32_t step = PopSub();
    const Sight s = Look(2);
    float at[3] = {alertPoint[0], alertPoint[1], alertPoint[2]};
    if (s.seen && BodyCentre(Target(), at)) {
        const float light = LightFactor(at);
        // Two view angles lead to a chase: alertAngle counts within the lit alertDistance,
        // alertAngle2 at any distance.
        if ((s.distance <= light * tuning.alertDistance &&
             std::fabs(s.angle) < 0.5f * tuning.alertAngle) ||
            std::fabs(s.angle) < 0.5f * tuning.alertAngle2) {
            BecomeChaser();
            return;
        }
        // The alert starts over at the target's new place. A running turn is exempt: BecomeAlert
        // puts a fresh turn on top and this method returns before doing it, so restarting in every
        // frame would keep the guard from turning at all.
        if (s.distance <= light * tuning.alertDistance2 && step != kSubTurn) {
            BecomeAlert(at);
            return;
        }
    }
    float centre[3];
    BodyCentre(this, centre);
    switch (step) {
        case kSubTurn: {
            const float angle = YawTo(alertPoint);
            // The same limit as in TurnTo, so the step ends once TurnTo would no longer move the
            // guard.
            if (std::fabs(angle) >= kMinTurnRate * dt) {
                TurnTo(angle, dt);
                PushSub(step);
            }
            break;
        }
        case kSubApproachFar:
        case kSubApproachNear: {
            const float reach = step == kSubApproachFar ? kApproachFar : kApproachNear;
            // Idle with an empty stack, the guard has not set out yet or has used up its path, so
            // a walk is asked for. After a failed path the approach is dropped instead, and the
            // next step looks around from here.
            if (state == kIdle && depth == 0) {
                if (pathFailed) {
                    // No way there: the approach is over.
                    pathFailed = false;
                    break;
                }
                GoTo(alertPoint, kWalk);
            }
            // Height is ignored here, so a point on another level can count as reached.
            if (Horizontal(centre, alertPoint) >= reach) {
                ZObjCharacter::StepAction(dt);
                PushSub(step);
            } else {
                ClearActions();
            }
            break;
        }
        case kSubNote:
            // The look around counts its time and swing from these two values, so a note has to
            // run before each one.
            lookAroundStart = clock;
            lookAroundAngle = 0.0f;
            ClearActions();
            PlayMotion(kStand, 1);
            break;
        case kSubLookAround: {
            const float t = (clock - lookAroundStart) / kLookAroundTime;
            if (t > 1.0f)
                break;
            // One sine wave in 5 seconds: 22.5 degrees to one side at 1.25 s, through the middle
            // at 2.5 s, to the other side at 3.75 s. AddYaw gets just the change since the last
            // frame, because it adds to the yaw.
            const float want = std::sin(kTwoPi * t) * kLookAroundSwing;
            AddYaw(want - lookAroundAngle);
            lookAroundAngle = want;
            PushSub(step);
            break;
        }
        default:
            // The last step, or none left: back to the chart.
            ReturnToPatrol();
            break;
    }
}

void ZObjGuard::ChaseStep(float dt) {
    if (clock >= nextLaugh) {
        PlayVoice(kLaughs[laughSecond ? 1 : 0]);
        laughSecond = !laughSecond;
        nextLaugh = clock + kLaughEvery;
    }
    float at[3];
    const bool there = BodyCentre(Target(), at);
    if (!there) {
        // Nobody to chase any more.
        ReturnToPatrol();
        return;
    }
    // Until the blow's motion ends the guard turns after the target but stays in place, and sight
    // is not tested.
    if (striking) {
        if (!motion.AtEnd()) {
            TurnTo(YawTo(at), dt);
            rootFree = false;
            return;
        }
        striking = false;
    }
    const Sight s = Look(2);
    if (s.seen) {
        const float angle = s.angle;
        TurnTo(angle, dt);
        // The window is 20 turn units to either side, about 0.05 degrees. The staring flag
        // remembers what was last sent, so a message goes out only on entering or leaving the
        // window.
        const bool stareWindow =
            std::fabs(angle) < kStareAngle && s.distance >= kStareNear && s.distance <= kStareFar;
        if (stareWindow && !staring) {
            Message("바라보기", targetName);
            staring = true;
        } else if (!stareWindow && staring) {
            Message("쳐다보지말기", "");
            staring = false;
        }
        // The angle is the one from before this frame's turn. Ten degrees off or 22.4 units away
        // the guard moves, otherwise it strikes. The run does not start while the whistle is still
        // the current motion.
        if (std::fabs(angle) >= kFacing || s.distance >= kReach) {
            if (chaseStart) {
                PlayMotion(kWhistle, 1);
                chaseStart = false;
            } else if (std::strcmp(motion.Name(), kWhistle) != 0) {
                PlayMotion(kRun, 1);
            }
            rootFree = std::fabs(angle) < kRunsWhile;
        } else {
            const bool second = world && world->Random().NextInt(4) == 0;
            PlayMotion(second ? "공격2" : "공격1", 0);
            striking = true;
            rootFree = false;
        }
        lostSight = false;
        giveUpRunning = false;
        return;
    }
    if (staring) {
        Message("쳐다보지말기", "");
        staring = false;
    }
    // A hidden target is run to where it stands now, not where it was last seen. A path is asked
    // for in the first hidden frame and again when the old one is used up. Setting lostSight
    // before this test could skip the first request.
    if (!lostSight || (state == kIdle && depth == 0))
        GoTo(at, kRun);
    else
        ZObjCharacter::StepAction(dt);
    lostSight = true;
    // The timer runs while the target is both hidden and beyond the lit chaseDistance; coming
    // nearer or being seen stops it. With a chaseTime of 10, a timer started at clock 50 ends the
    // chase once the clock passes 60.
    if (s.distance <= LightFactor(at) * tuning.chaseDistance) {
        giveUpRunning = false;
    } else {
        if (!giveUpRunning) {
            giveUpRunning = true;
            giveUpStart = clock;
        }
        if (clock - giveUpStart > tuning.chaseTime)
            ReturnToPatrol();
    }
}

void ZObjGuard::OnBlocked(ZObjBase* blocker) {
    if (blocker)
        blocker->Message("비켜라", "");
    ZObjCharacter::OnBlocked(blocker);
}

// The first word is the command and the rest its arguments, less an opening quote and blanks.
// Arguments that cannot be read leave the guard as it was.
void ZObjGuard::RunCommand(const char* line) {
    char word[32] = {};
    const char* rest = NextToken(line ? line : "", word, sizeof word);
    if (*rest == '"')
        ++rest;
    while (*rest == ' ' || *rest == '\t')
        ++rest;
    auto is = [&word](const char* w) { return std::strcmp(word, w) == 0; };
    if (is("message")) {
        if (world)
            RunCommands(world, rest);
    } else if (is("검사")) {
        // Looking at something on the round: nothing to do.
    } else if (is("이동")) {
        char motionWord[32] = {};
        const char* after = NextWord(rest, motionWord);
        float p[3];
        if (ReadFloats(after, p, 3))
            GoTo(p, motionWord);
    } else if (is("멈춰")) {
        PlayMotion(kStand, 1);
    } else if (is("기다려")) {
        char* end = nullptr;
        const long ms = std::strtol(rest, &end, 10);
        if (end == rest)
            return;
        // The wait replaces what is on the action stack. Its time goes in before the opcode, so
        // 기다려 2000 leaves kOpWait on top and 2000 below it. The clamp turns a negative time into 0
        // and a longer one into an hour.
        depth = 0;
        Push(static_cast<int32_t>(std::clamp(ms, 0L, static_cast<long>(kMaxWaitMs))));
        Push(kOpWait);
        state = kIdle;
    } else if (is("새위치")) {
        float p[3];
        if (ReadFloats(rest, p, 3))
            SetBodyPosition(p);
    } else if (is("명령")) {
        char name[32] = {};
        const char* after = NextWord(rest, name);
        // The second word carries a whole message, which is split once more into verb and
        // arguments.
        char text[ZGuardChart::kLineBytes] = {};
        NextWord(after, text);
        char verb[64] = {};
        const char* args = NextWord(text, verb);
        while (*args == ' ' || *args == '\t')
            ++args;
        if (world && name[0] && verb[0])
            world->SendMessage(name, verb, args);
    }
    // Any other command does nothing.
}

void ZObjGuard::Acquire(const char* item) {
    if (!item || !item[0])
        return;
    items.emplace_back(item);
    // The object has to be created first, since the two messages after it name it.
    if (std::strcmp(item, kFlashItem) == 0 && world) {
        RunCommands(world, "Create ZObjFlash \"\" as 수위후라시");
        RunCommands(world, "Message 수위후라시 \"켜기\"");
        Message("캡춰", "수위후라시 손");
    }
}

// Takes out the first entry of that name, so a second one stays. Acquire refuses empty names, so a
// null item is not found and never reaches strcmp.
void ZObjGuard::Discard(const char* item) {
    auto it = std::find(items.begin(), items.end(), item ? item : "");
    if (it == items.end())
        return;
    items.erase(it);
    if (std::strcmp(item, kFlashItem) == 0 && world) {
        Release(BodyPartCode("손"));
        RunCommands(world, "delete 수위후라시");
    }
}

int32_t ZObjGuard::Message(const char* verb, const char* args) {
    if (!verb)
        return 0;
    const char* a = args ? args : "";
    char word[64] = {};
    NextWord(a, word);
    if (std::strcmp(verb, "획득") == 0) {
        Acquire(word);
    } else if (std::strcmp(verb, "폐기") == 0) {
        Discard(word);
    } else if (std::strcmp(verb, "notify") == 0) {
        RunCommand(a);
        ClearActions();
    } else if (std::strcmp(verb, "발소리") == 0) {
        if (mind == kChase || Area() < 0)
            return 0;
        float at[3], centre[3];
        if (!BodyCentre(Target(), at) || !BodyCentre(this, centre))
            return 0;
        // Hearing needs neither light nor a clear line, just a straight distance within
        // alertDistance3. During an alert it starts the alert over at the new place.
        const float d[3] = {at[0] - centre[0], at[1] - centre[1], at[2] - centre[2]};
        if (std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) <= tuning.alertDistance3)
            BecomeAlert(at);
    } else {
        return ZObjCharacter::Message(verb, args);
    }
    return 0;
}
