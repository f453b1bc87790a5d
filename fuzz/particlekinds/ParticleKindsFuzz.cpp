// The particle kinds reader on arbitrary bytes, then an emitter of every kind read run for a
// few steps: every value must come out finite and every particle inside its box.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/ZRandom.h"
#include "objects/ZParticleKinds.h"
#include "objects/ZParticleSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > ZParticleKinds::kMaxFileBytes)
        return 0;
    ZParticleKinds kinds;
    kinds.Parse(reinterpret_cast<const char*>(data), size);
    if (kinds.Count() > ZParticleKinds::kMaxKinds)
        __builtin_trap();
    ZRandom random(size);
    for (int32_t i = 0; i < kinds.Count() && i < 4; ++i) {
        const ZParticleKind& k = kinds.At(i);
        if (k.name[ZParticleKind::kNameBytes - 1] != 0 || k.capacity < 1 ||
            k.capacity > ZParticleKinds::kMaxParticles)
            __builtin_trap();
        for (float v : k.values)
            if (!std::isfinite(v))
                __builtin_trap();
        ZParticleSystem s;
        const float at[3] = {0, 0, 0}, up[3] = {0, 1, 0}, box[3] = {50, 50, 50};
        s.Setup(k, at, up, box, 1.0f);
        for (int step = 0; step < 4; ++step)
            s.Update(0.25f, random);
        for (const ZParticle& p : s.Particles())
            if (p.age >= 0)
                for (int a = 0; a < 3; ++a)
                    if (!(std::fabs(p.position[a]) <= 50.0f))
                        __builtin_trap();
    }
    return 0;
}
