#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

// The small vector helpers of the map's parts.
namespace ZMapMath {

inline float Dot(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline float Distance(const float* a, const float* b) {
    float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(Dot(d, d));
}

// Whether a leaf's bit is set in a visibility bit set (bit k = leaf k).
inline bool Visible(const std::vector<uint8_t>& bits, int32_t leaf) {
    return leaf >= 0 && size_t(leaf / 8) < bits.size() &&
           (bits[size_t(leaf / 8)] >> (leaf % 8)) & 1;
}

} // namespace ZMapMath
