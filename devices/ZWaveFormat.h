#pragma once

#include <cstdint>

// The 16-byte PCM format record of a WAVE "fmt " chunk.
#pragma pack(push, 1)
struct ZWaveFormat {
    uint16_t formatTag = 1;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
};
#pragma pack(pop)

static_assert(sizeof(ZWaveFormat) == 16, "PCM format record is 16 bytes");
