/*
 * Fills the shared sine, arc cosine and square root tables exactly once, even when several threads
 * make the first call together.
 */
#include "foundation/ZTables.h"

#include <mutex>

float g_sinTable[kSinTableSize];
int32_t g_acosTable[kAcosTableSize];
float g_sqrtTable[kSqrtTableSize];

void ZBuildSharedTables() {
    static std::once_flag built;
    std::call_once(built, [] {
        for (int32_t i = 0; i < kSinTableSize; ++i)
            g_sinTable[i] = static_cast<float>(std::sin(i * 3.14 / 65536.0));
        const double halfTurn = std::acos(-1.0);
        // Index 0 is acos(-1), giving 65536, and index 32768 is acos(1), giving 0.
        for (int32_t i = 0; i < kAcosTableSize; ++i)
            g_acosTable[i] =
                static_cast<int32_t>(std::acos((i - 16384) / 16384.0) * 65536.0 / halfTurn);
        for (int32_t i = 0; i < kSqrtTableSize; ++i)
            g_sqrtTable[i] = static_cast<float>(std::sqrt(static_cast<double>(i)));
    });
}
