#pragma once

#include <cstdint>

// IMA ADPCM with the standard step and index tables. Codes are 4 bits, two to a byte, low
// nibble first; with two channels the codes alternate left, right.
struct ZImaChannel {
    int32_t stepIndex = 0;
    int32_t predictor = 0;
};

int16_t ZImaDecode(ZImaChannel& channel, uint8_t code);
// The code whose decoding comes closest to the sample; advances the channel like the decoder.
uint8_t ZImaEncode(ZImaChannel& channel, int16_t sample);

// Decodes an interleaved run of samples from packed codes, carrying the state (and a half-used
// byte) from one call to the next, so that a stream can be decoded in pieces of any length.
class ZImaStreamDecoder {
  public:
    explicit ZImaStreamDecoder(int32_t channels = 1) { Reset(channels); }

    void Reset(int32_t channels);
    // Decodes up to sampleCount samples, taking code bytes from next() (which returns 0..255 or
    // -1 at the end). Returns how many samples were produced.
    template <typename NextByte> int32_t Decode(int16_t* out, int32_t sampleCount, NextByte next);

  private:
    ZImaChannel state[2];
    int32_t channels = 1;
    int32_t sampleIndex = 0; // which channel the next code belongs to
    int32_t pending = -1;    // the high nibble of a byte whose low nibble was used
};

template <typename NextByte>
int32_t ZImaStreamDecoder::Decode(int16_t* out, int32_t sampleCount, NextByte next) {
    int32_t produced = 0;
    while (produced < sampleCount) {
        uint8_t code;
        if (pending >= 0) {
            code = static_cast<uint8_t>(pending);
            pending = -1;
        } else {
            int32_t byte = next();
            if (byte < 0)
                break;
            code = static_cast<uint8_t>(byte & 0x0F);
            pending = (byte >> 4) & 0x0F;
        }
        out[produced++] = ZImaDecode(state[sampleIndex], code);
        sampleIndex = (sampleIndex + 1) % channels;
    }
    return produced;
}
