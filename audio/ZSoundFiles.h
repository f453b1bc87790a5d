#pragma once

#include <cstdint>
#include <vector>

#include "devices/ZWaveFormat.h"
#include "foundation/ZFile.h"

// Results of the sound file readers: 0 success, 1 not this kind of file (or unreadable),
// 2 no sample data.
enum ZSoundFileResult : int32_t { kSoundOk = 0, kSoundNotThisKind = 1, kSoundNoData = 2 };

// A WAVE file: after the "RIFF"/"WAVE" mark, the "fmt " and "data" chunks are found by sliding a
// four-byte window through the file one byte at a time. Only PCM with one or two channels of 8
// or 16 bits at a rate above 0 is accepted; a data size beyond the file is cut to what is there.
struct ZWaveData {
    ZWaveFormat format;
    std::vector<uint8_t> samples;
};
int32_t ZReadWave(ZFile* file, ZWaveData& out);
// The bytes of a plain WAVE file: the "RIFF" header, a 16-byte "fmt " chunk and the "data" chunk.
std::vector<uint8_t> ZWaveFileBytes(const ZWaveFormat& format, const uint8_t* samples,
                                    uint32_t bytes);

// The engine's ADPCM file: a 16-byte header (bits per decoded sample, rate, channels, decoded
// sample count N over all channels) followed by N / 2 bytes of IMA codes.
struct ZAdpcmHeader {
    int32_t bits = 0;
    int32_t rate = 0;
    int32_t channels = 0;
    int32_t sampleCount = 0;
};
constexpr int32_t kAdpcmHeaderSize = 16;
// Sanity bounds for headers: a rate no device plays is refused, and the decoded size must stay
// far inside 32-bit byte counts (about 34 minutes of stereo at 48 kHz).
constexpr int32_t kAdpcmMaxRate = 192000;
constexpr int32_t kAdpcmMaxSamples = 1 << 28;

// Reads and checks the header: 16 bits, 1 or 2 channels, a rate of 1..192000, and a sample
// count of 0..2^28 that is cut to the codes the file holds (fileSize, when known, else -1).
int32_t ZReadAdpcmHeader(ZFile* file, int32_t fileSize, ZAdpcmHeader& out);

// The PCM format of decoded ADPCM.
ZWaveFormat ZAdpcmFormat(const ZAdpcmHeader& header);
