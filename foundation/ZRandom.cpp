/*
 * Advances a 64-bit state linearly and scrambles the old state into each 32-bit output, from which
 * bounded integers and floats are derived.
 */
#include "foundation/ZRandom.h"

// A 64-bit permuted congruential generator: small, fast, and the same on every machine.
namespace {
constexpr uint64_t kMultiplier = 6364136223846793005ull;
constexpr uint64_t kIncrement = 1442695040888963407ull;
} // namespace

void ZRandom::Seed(uint64_t seed) {
    seedValue = seed;
    state = 0;
    Next();
    state += seed;
    Next();
}

uint32_t ZRandom::Next() {
    const uint64_t old = state;
    state = old * kMultiplier + kIncrement;
    const uint32_t shifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const uint32_t rotation = static_cast<uint32_t>(old >> 59u);
    // The mask turns a left shift of 32, undefined when rotation is 0, into 0.
    return (shifted >> rotation) | (shifted << ((32u - rotation) & 31u));
}

int32_t ZRandom::NextInt(int32_t bound) {
    if (bound <= 0)
        return 0;
    // Rejection keeps every value equally likely.
    const uint32_t limit = static_cast<uint32_t>(bound);
    // This is 2^32 mod limit: for 10 it is 6, leaving 4294967290 accepted values, a multiple of
    // 10.
    const uint32_t threshold = (0u - limit) % limit;
    for (;;) {
        const uint32_t r = Next();
        if (r >= threshold)
            return static_cast<int32_t>(r % limit);
    }
}

float ZRandom::NextFloat() {
    return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f);
}
