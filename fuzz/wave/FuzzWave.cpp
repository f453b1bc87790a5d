// WAVE reading and sound loading on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "audio/ZSoundFiles.h"
#include "foundation/ZDiskFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    ZMemFile file(data, static_cast<int32_t>(size));
    ZWaveData wave;
    if (ZReadWave(&file, wave) == kSoundOk) {
        // What the reader accepts must be playable as it stands.
        if (wave.samples.empty() || wave.samples.size() % wave.format.blockAlign != 0)
            __builtin_trap();
    }
    return 0;
}
