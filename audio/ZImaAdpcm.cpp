/*
 * Turns 4-bit codes into 16-bit samples and back, one sample at a time. A channel carries the last
 * predicted sample and an index into the step table, and each code both moves the prediction and
 * sets the next step. Encoder and decoder must therefore see the same codes from the same starting
 * state.
 */
#include "audio/ZImaAdpcm.h"

#include <algorithm>

namespace {

constexpr int16_t kStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Small magnitudes (0-3) shrink the step by one entry, large ones (4-7) grow it by 2 to 8. The
// sign bit has no effect, hence the two equal halves.
constexpr int8_t kIndexAdjust[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

} // namespace

// A fresh channel has step 7 and predictor 0. Code 7 gives (15 * 7) >> 3 = 13, so the sample is 13
// and the index moves to 8, where the step is 16. The index must be 0-88 on entry; the clamp keeps
// it there.
int16_t ZImaDecode(ZImaChannel& channel, uint8_t code) {
    int32_t step = kStepTable[channel.stepIndex];
    int32_t magnitude = code & 7;
    int32_t difference = ((2 * magnitude + 1) * step) >> 3;
    int32_t predictor = channel.predictor + ((code & 8) ? -difference : difference);
    channel.predictor = std::clamp(predictor, -32768, 32767);
    channel.stepIndex = std::clamp(channel.stepIndex + kIndexAdjust[code & 15], 0, 88);
    return static_cast<int16_t>(channel.predictor);
}

uint8_t ZImaEncode(ZImaChannel& channel, int16_t sample) {
    // An exhaustive search over the 16 codes: cheap next to file reading, and never worse than
    // the usual successive approximation.
    int32_t step = kStepTable[channel.stepIndex];
    int32_t best = 0;
    // Larger than the widest possible error, 65535, so code 0 is always taken first. On a tie the
    // lower code stays.
    int32_t bestError = 1 << 30;
    for (uint8_t code = 0; code < 16; ++code) {
        int32_t magnitude = code & 7;
        int32_t difference = ((2 * magnitude + 1) * step) >> 3;
        int32_t predicted =
            std::clamp(channel.predictor + ((code & 8) ? -difference : difference), -32768, 32767);
        int32_t error = predicted > sample ? predicted - sample : sample - predicted;
        if (error < bestError) {
            bestError = error;
            best = code;
        }
    }
    ZImaDecode(channel, static_cast<uint8_t>(best));
    return static_cast<uint8_t>(best);
}

void ZImaStreamDecoder::Reset(int32_t channels_) {
    // Any count but 2 is treated as one channel, which keeps sampleIndex within state.
    channels = channels_ == 2 ? 2 : 1;
    state[0] = ZImaChannel{};
    state[1] = ZImaChannel{};
    sampleIndex = 0;
    pending = -1;
}
