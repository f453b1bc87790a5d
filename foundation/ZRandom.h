#pragma once

#include <cstdint>

// The engine's one source of random numbers. Objects and scripts draw from the world's instance,
// so that a recorded game seeds it once and replays draw the same numbers in the same order.
class ZRandom {
  public:
    explicit ZRandom(uint64_t seed = 1) { Seed(seed); }

    void Seed(uint64_t seed);
    uint64_t SeedValue() const { return seedValue; }

    uint32_t Next();
    // 0 .. bound - 1; 0 when bound is not positive.
    int32_t NextInt(int32_t bound);
    // [0, 1).
    float NextFloat();
    // [low, high).
    float NextRange(float low, float high) { return low + (high - low) * NextFloat(); }

  private:
    uint64_t state = 0;
    uint64_t seedValue = 0;
};
