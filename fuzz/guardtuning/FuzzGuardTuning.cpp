// The guard's tuning file over any bytes, read for a few section names: every value stays a
// finite number within its bound, whatever the file says.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "characters/ZGuardTuning.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* sections[] = {"수위", "g", "", "[", "]"};
    for (const char* section : sections) {
        ZGuardTuning t;
        t.Read(reinterpret_cast<const char*>(data), size, section);
        const float values[] = {t.patrolAngle,    t.patrolDistance, t.alertDistance,
                                t.alertAngle,     t.alertAngle2,    t.alertDistance2,
                                t.alertDistance3, t.chaseDistance,  t.chaseTime};
        for (float v : values)
            // The largest: a full turn of angle (360 degrees), 1000 m of distance.
            if (!std::isfinite(v) || v < 0.0f || v > 360.0f * ZGuardTuning::kUnitsPerDegree + 1.0f)
                std::abort();
    }
    return 0;
}
