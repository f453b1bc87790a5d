#pragma once

#include <cstdint>

// Milliseconds since an arbitrary start, wrapping at 2^32 like the multimedia clock it replaces.
uint32_t ZTimeGetTime();

// Gives the processor away for about the given time (0: just yields).
void ZSleepMilliseconds(uint32_t milliseconds);

// Gives the processor away for about the given time in microseconds (0: just yields).
void ZSleepMicroseconds(uint32_t microseconds);
