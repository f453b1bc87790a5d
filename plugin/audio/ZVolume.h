#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// The volume scale of the original sound interface, in hundredths of a decibel (0 full volume,
// -10000 silent), from the game's amplitude factor: 10000 x log10(factor) written as
// -10000 - trunc(-10000 x log10(10 x factor)). So 0.5 gives -3011 (the truncation makes it one
// below the rounded -3010).
inline int32_t ZVolumeFromFactor(float factor) {
    if (!(factor >= 0.1f))
        return -10000; // below the scale's floor, and NaN: silent
    if (factor >= 1.0f)
        return 0;
    double v = -10000.0 - std::trunc(-10000.0 * std::log10(10.0 * static_cast<double>(factor)));
    return static_cast<int32_t>(std::clamp(v, -10000.0, 0.0));
}

// Amplitude gain of a volume on that scale.
inline float ZGainFromVolume(int32_t volume) {
    if (volume <= -10000)
        return 0.0f;
    return static_cast<float>(std::pow(10.0, static_cast<double>(volume) / 2000.0));
}
