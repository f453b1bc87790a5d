/*
 * Keeps the last few timed positions of a remote figure and works out where it stands and how fast
 * it moves at a given base time. Add updates the clock offset and stores the sample. PositionAt
 * and SpeedAt subtract that offset to get a time on the owner's clock, and Leg picks the pair of
 * samples to travel between. The leg search relies on samples being strictly ordered by send time.
 */
#include "net/ZRemoteMotion.h"

#include <cmath>
#include <cstring>

namespace {

// Signed distance from a to b on a wrapping millisecond clock.
int32_t Ahead(uint32_t a, uint32_t b) {
    // The unsigned difference wraps, so from 0xFFFFFFFE to 3 is 5; the sign holds while the times
    // are less than 2^31 ms apart.
    return static_cast<int32_t>(b - a);
}

} // namespace

// Never further past the newest than the leg's own length: two samples close together would
// otherwise throw the figure far along their line.
int32_t ZRemoteMotion::Overshoot(int32_t leg) {
    const auto most = static_cast<int32_t>(kMaxExtrapolationMs);
    return leg < most ? leg : most;
}

const ZRemoteMotion::Sample& ZRemoteMotion::Nth(int32_t i) const {
    return ring[(first + i) % kSamples];
}

bool ZRemoteMotion::Add(const float* p, uint32_t sendTime, uint32_t arrivalBase,
                        int32_t latencyMs) {
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(p[k]) || std::fabs(p[k]) > kFarthest)
            return false;
    // Repeats and late arrivals are refused before the offset is touched, which keeps the ring in
    // order and its legs longer than zero.
    if (count > 0 && Ahead(Nth(count - 1).send, sendTime) <= 0)
        return false;
    const int32_t seen = Ahead(sendTime, arrivalBase) - (latencyMs > 0 ? latencyMs : 0);
    // A smaller transit is taken at once, a larger one creeps in: with offset 100, a seen of 130
    // gives 102.
    if (count == 0 || seen <= offset)
        offset = seen;
    else
        offset += seen - offset < kOffsetCreepMs ? seen - offset : kOffsetCreepMs;
    // When full, the oldest sample is dropped and its slot takes the new one.
    if (count == kSamples) {
        first = (first + 1) % kSamples;
        --count;
    }
    Sample& s = ring[(first + count) % kSamples];
    std::memcpy(s.position, p, sizeof s.position);
    s.send = sendTime;
    ++count;
    return true;
}

bool ZRemoteMotion::Leg(uint32_t t, int32_t& a, float& f) const {
    if (count < 2 || Ahead(Nth(0).send, t) <= 0)
        return false;
    // The newest leg stands if t lies past all samples.
    a = count - 2;
    for (int32_t i = 0; i + 1 < count; ++i)
        if (Ahead(Nth(i + 1).send, t) <= 0) {
            a = i;
            break;
        }
    const Sample& from = Nth(a);
    const Sample& to = Nth(a + 1);
    const int32_t leg = Ahead(from.send, to.send);
    if (leg <= 0 || static_cast<uint32_t>(leg) > kMaxLegMs)
        return false;
    int32_t into = Ahead(from.send, t);
    // A 500 ms leg allows 1000 ms, so f reaches 2; a 1000 ms leg stops at 1800 ms.
    const int32_t limit = leg + Overshoot(leg);
    if (into > limit)
        into = limit;
    f = static_cast<float>(into) / static_cast<float>(leg);
    return true;
}

bool ZRemoteMotion::PositionAt(uint32_t baseTime, float* out) const {
    if (count == 0)
        return false;
    const uint32_t t = baseTime - static_cast<uint32_t>(offset);
    int32_t a = 0;
    float f = 0.0f;
    if (!Leg(t, a, f)) {
        // Before the oldest sample it stands there; after a gap too long to travel, at the end.
        const Sample& s = Ahead(Nth(0).send, t) <= 0 ? Nth(0) : Nth(count - 1);
        std::memcpy(out, s.position, sizeof s.position);
        return true;
    }
    const Sample& from = Nth(a);
    const Sample& to = Nth(a + 1);
    for (int k = 0; k < 3; ++k)
        out[k] = from.position[k] + (to.position[k] - from.position[k]) * f;
    return true;
}

float ZRemoteMotion::SpeedAt(uint32_t baseTime) const {
    const uint32_t t = baseTime - static_cast<uint32_t>(offset);
    int32_t a = 0;
    float f = 0.0f;
    if (!Leg(t, a, f))
        return 0.0f;
    const int32_t leg = Ahead(Nth(a).send, Nth(a + 1).send);
    if (f >= 1.0f + static_cast<float>(Overshoot(leg)) / static_cast<float>(leg))
        return 0.0f; // held at the end of its extrapolation
    const Sample& from = Nth(a);
    const Sample& to = Nth(a + 1);
    const float dx = to.position[0] - from.position[0];
    const float dz = to.position[2] - from.position[2];
    // Send times are in milliseconds: 3 units over 500 ms is 6 units a second.
    return std::sqrt(dx * dx + dz * dz) * 1000.0f / static_cast<float>(Ahead(from.send, to.send));
}
