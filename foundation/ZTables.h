#pragma once

#include <cmath>
#include <cstdint>

// The engine's shared lookup tables, built once by ZBuildSharedTables (the application object
// calls it at construction) and never freed.
//
// Angles are in turn units: 65536 per half turn, 131072 per full turn. The sine table's step is
// 3.14 / 65536 (3.14, not the exact half turn, as the stored data was made with it) and it covers
// 1.25 turns so that the cosine is a read a quarter turn further on.
constexpr int32_t kSinTableSize = 163840;
constexpr int32_t kAcosTableSize = 32769;
// sqrt(i) for i in [0, 65536]: one entry more than the squared lengths reach, so that a value of
// exactly 65536 has its root in the table too.
constexpr int32_t kSqrtTableSize = 65537;

extern float g_sinTable[kSinTableSize];     // sin(i * 3.14 / 65536)
extern int32_t g_acosTable[kAcosTableSize]; // acos((i - 16384) / 16384) in turn units, truncated
extern float g_sqrtTable[kSqrtTableSize];   // sqrt(i)

// Builds the tables; later calls do nothing.
void ZBuildSharedTables();

// Table index of an angle: truncated toward zero, low 17 bits, so negative angles and angles
// beyond one turn wrap.
inline int32_t ZAngleIndex(float angle) {
    if (angle > -2147483648.0f && angle < 2147483648.0f)
        return static_cast<int32_t>(angle) & 0x1FFFF;
    if (std::isnan(angle) || std::isinf(angle))
        return 0;
    // Floats this large are whole numbers: the remainder is exact and keeps the sign.
    return static_cast<int32_t>(std::fmod(angle, 131072.0f)) & 0x1FFFF;
}

inline float ZSinOf(float angle) {
    return g_sinTable[ZAngleIndex(angle)];
}
inline float ZCosOf(float angle) {
    return g_sinTable[ZAngleIndex(angle) + 32768];
}
