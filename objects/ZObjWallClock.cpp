#include "objects/ZObjWallClock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "foundation/ZTables.h"
#include "model/ZModel.h"
#include "world/ZSaveText.h"

namespace {

constexpr double kHour = 3600.0;
constexpr double kHalfHour = 1800.0;
constexpr double kStrikeGap = 2.5;         // seconds between the strikes of one hour
constexpr float kHourTurn = -5461.3335f;   // 15 degrees an hour
constexpr float kMinuteTurn = -2184.5334f; // 6 degrees a minute
constexpr float kSwing = 2548.6223f;       // 7 degrees each way
constexpr int32_t kFaceAxis = 2;
// A time far beyond any game: the clock stops there rather than lose its seconds.
constexpr double kLatestTime = 1e9;

double Frac(double v) {
    return v - std::floor(v);
}

// Whole hours and minutes are counted in whole seconds: a fraction of a day times 24 can fall
// just short of the hour it is.
int64_t Seconds(double t) {
    return static_cast<int64_t>(std::floor(t));
}

// The hour on a twelve-hour dial at time t: 1..12.
int32_t Hour12(double t) {
    const int32_t h = static_cast<int32_t>(Seconds(t) / 3600 % 12);
    return h == 0 ? 12 : h;
}

} // namespace

ZObjBase* ZObjWallClock::Create(const char* args) {
    auto* clockBody = new ZObjWallClock();
    const char* text = args ? args : "";
    clockBody->Configure(text);
    GetArg(text, "*type", "%d", &clockBody->type);
    char word[32] = {};
    if (GetArg(text, "*time", "%s", word)) {
        char* end = nullptr;
        const double time = std::strtod(word, &end);
        if (end != word && *end == 0 && std::isfinite(time) && time >= 0.0 && time < kLatestTime)
            clockBody->startTime = time;
    }
    // Its time runs on whether or not its room is in view.
    clockBody->SetFlags((clockBody->Flags() | kFlagDrawMain | kFlagOverlay | kFlagUpdate) &
                            ~kFlagUpdateWhenVisible,
                        0);
    clockBody->autoSleep = false;
    clockBody->motion.acceptInterruption = false;
    const double now = clockBody->Now();
    clockBody->nextTick = std::floor(now) + 1.0;
    clockBody->nextChime = ChimeAfter(now);
    return clockBody;
}

void ZObjWallClock::Save(ZSaveText& out, const char* name) {
    out.Append("Create ZObjWallClock \"");
    SaveArguments(out);
    out.Format(" *type %d *time %.2f\"%s%s\n", type, Now(), name ? " as " : "", name ? name : "");
}

const char* ZObjWallClock::StrikeAt(double t) {
    const int64_t s = static_cast<int64_t>(t) % 60;
    if (s % 30 == 0)
        return "괘종시계_s3";
    return (Hour12(t) - 1) * kStrikeGap > std::fmod(t, 60.0) ? "괘종시계_s2" : "괘종시계_s1";
}

double ZObjWallClock::ChimeAfter(double t) {
    const double f = std::fmod(t, kHour);
    const double hourStart = t - f;
    if (f >= kHalfHour)
        return hourStart + kHour;
    if (f < (Hour12(t) - 1) * kStrikeGap)
        return hourStart + (std::floor(f * 0.4) + 1.0) * kStrikeGap;
    return hourStart + kHalfHour;
}

void ZObjWallClock::HandAngles(double t, float* hour, float* minute, float* pendulum) {
    *hour = kHourTurn * static_cast<float>(Seconds(t) / 3600 % 24);
    *minute = kMinuteTurn * static_cast<float>(Seconds(t) / 60 % 60);
    *pendulum = kSwing * ZSinOf(static_cast<float>(Frac(t / 2.0) * 131072.0));
}

void ZObjWallClock::Sound(const char* name) {
    char line[160];
    std::snprintf(line, sizeof line, "%f %f %f data/sound/%s.wav", physical[0], physical[1],
                  physical[2], name);
    SendSound("연주3d", line);
}

void ZObjWallClock::DrawOverlay(ZView*) {
    const double now = Now();
    if (now >= kLatestTime)
        return;
    if (type == kChiming && now >= nextChime) {
        Sound(StrikeAt(nextChime));
        nextChime = ChimeAfter(nextChime);
        // After a long stall the clock strikes once, not for every chime it missed.
        if (nextChime < now)
            nextChime = ChimeAfter(now);
    }
    if (now >= nextTick) {
        if (type == kChiming) {
            const int64_t second = static_cast<int64_t>(nextTick) % 3600;
            Sound(second & 1 ? "괘종시계_t1" : "괘종시계_t2");
            nextTick = std::floor(now) + 1.0;
        } else {
            Sound("벽시계틱1초");
            nextTick = std::floor(now) + 2.0;
        }
    }
}

void ZObjWallClock::DrawModel(ZView* view) {
    if (!model || !view)
        return;
    Pose(true);
    // The pose sets every bone from the motion; the hands and the pendulum turn after it.
    float hour, minute, pendulum;
    HandAngles(Now(), &hour, &minute, &pendulum);
    model->RotateBone("spit1", hour, kFaceAxis, nullptr);
    model->RotateBone("spit2", minute, kFaceAxis, nullptr);
    model->RotateBone("bob", pendulum, kFaceAxis, nullptr);
    model->UpdateFrames(nullptr);
    model->SetOpacityAll(static_cast<int32_t>(std::clamp(alpha, 0.0f, 1.0f) * 255));
    model->Render(view, 1);
}
