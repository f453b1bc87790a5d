#pragma once

#include <cstdint>

// Milliseconds since an arbitrary start, wrapping at 2^32 like the multimedia clock it replaces.
uint32_t ZTimeGetTime();

// Seconds since an arbitrary start, to the microsecond or better: for measuring, never for
// deciding what happens in the game.
double ZSecondsNow();

// The largest resident memory of this process so far, in bytes (0 when unknown).
int64_t ZPeakResidentBytes();

// Gives the processor away for about the given time (0: just yields).
void ZSleepMilliseconds(uint32_t milliseconds);

// Gives the processor away for about the given time in microseconds (0: just yields).
void ZSleepMicroseconds(uint32_t microseconds);
