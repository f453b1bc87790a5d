#pragma once

#include <cstdint>

#include "objects/ZObjStaticBody.h"

// A wall clock: a static body whose hands and pendulum follow its time, which ticks every second
// (a plain clock every other second) and, as a chiming clock (type 0), strikes the hours and
// once at the half hour. Its time is the time of day it was set to ("*time", seconds after
// midnight; by default the hour a new game starts) plus the updates' time since, so that a
// replay hears the same strikes; its save sets it to the time it shows.
class ZObjWallClock : public ZObjStaticBody {
  public:
    static constexpr float kDefaultTime = 79192.0f; // 21:59:52
    static constexpr int32_t kChiming = 0;

    ZObjBase* Create(const char* args) override;
    void Save(ZSaveText& out, const char* name) override;
    void DrawOverlay(ZView* view) override;
    void DrawModel(ZView* view) override;

    int32_t Type() const { return type; }
    // The time the clock shows, in seconds after midnight of its first day.
    double Now() const { return startTime + Clock(); }
    double NextTick() const { return nextTick; }
    double NextChime() const { return nextChime; }

    // The strike due at time t (a chime time): "괘종시계_s3", "_s2" or "_s1".
    static const char* StrikeAt(double t);
    // The chime after the one at time t.
    static double ChimeAfter(double t);
    // The turns of the hour hand, the minute hand and the pendulum at time t, in turn units.
    static void HandAngles(double t, float* hour, float* minute, float* pendulum);

  private:
    void Sound(const char* name);

    int32_t type = kChiming;
    double startTime = kDefaultTime;
    double nextTick = 0.0;
    double nextChime = 0.0;
};
