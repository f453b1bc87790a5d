#pragma once

#include <cstdint>

// Where another player's figure should stand, from the positions its owner sends about twice a
// second. Samples are placed on this game's base time: the owner's send times keep their exact
// spacing, shifted by the smallest transit seen so far (the least delayed sample is the best
// guess of the clocks' difference), so that late datagrams do not bend the path. A point between
// two samples is interpolated; past the newest it is extrapolated along the last leg for a
// bounded time (at most the leg's own length) and then held. Callers look a little into the past
// (kViewDelayMs) so that they mostly interpolate and a figure does not overshoot where its owner
// stopped.
class ZRemoteMotion {
  public:
    static constexpr int32_t kSamples = 4;
    static constexpr uint32_t kViewDelayMs = 600;
    static constexpr uint32_t kMaxExtrapolationMs = 800;
    // Legs longer than this (a lost run of samples, a paused owner) are not travelled along.
    static constexpr uint32_t kMaxLegMs = 3000;
    // The transit estimate may grow by this much a sample, so that it follows a clock that moved.
    static constexpr int32_t kOffsetCreepMs = 2;
    // Coordinates beyond this are not a place in any level.
    static constexpr float kFarthest = 1.0e6f;

    // A position sent at sendTime on the owner's clock, arriving at arrivalBase on this game's
    // base time, from a player whose one-way delay is about latencyMs. Non-finite or far-off
    // positions and samples not newer than the newest are refused (false).
    bool Add(const float* position, uint32_t sendTime, uint32_t arrivalBase, int32_t latencyMs);
    // The point for the base time; false before any sample.
    bool PositionAt(uint32_t baseTime, float* out) const;
    // The horizontal speed there in units a second (0 when standing, held or on a long leg).
    float SpeedAt(uint32_t baseTime) const;
    int32_t SampleCount() const { return count; }

  private:
    struct Sample {
        float position[3];
        uint32_t send; // the owner's clock
    };
    const Sample& Nth(int32_t i) const; // 0 the oldest kept
    static int32_t Overshoot(int32_t legMs);
    // The leg for owner time t: a <= b, the fraction along it (beyond 1 past the newest).
    bool Leg(uint32_t t, int32_t& a, float& f) const;

    Sample ring[kSamples]{};
    int32_t first = 0;
    int32_t count = 0;
    int32_t offset = 0; // base time minus the owner's clock, for the least delayed sample
};
