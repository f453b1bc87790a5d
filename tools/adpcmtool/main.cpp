// adpcmtool: converts between 16-bit PCM WAVE files and the engine's IMA ADPCM sound files.
//   adpcmtool encode IN.wav OUT.adp
//   adpcmtool decode IN.adp OUT.wav
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/ZImaAdpcm.h"
#include "audio/ZSoundFiles.h"
#include "foundation/ZFile.h"
#include "platform/ZReplaceFile.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: adpcmtool encode IN.wav OUT.adp\n"
                         "       adpcmtool decode IN.adp OUT.wav\n");
    return 2;
}

// Appends v low byte first whatever the host's byte order: 0x00005622 goes out as 22 56 00 00.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Writes the whole file or nothing: a failed write leaves no half file behind.
bool WriteAll(const char* path, const std::vector<uint8_t>& bytes) {
    std::string reason;
    if (ZReplaceFile(path, bytes.data(), bytes.size(), &reason))
        return true;
    std::fprintf(stderr, "adpcmtool: writing %s failed: %s\n", path, reason.c_str());
    return false;
}

// Builds the whole output in memory and writes it last, so a refused input leaves the output path
// untouched. The result becomes the exit code: 0 when written, 1 on failure; 2 is kept for usage
// errors.
int Encode(const char* in, const char* out) {
    std::unique_ptr<ZFile> file(ZOpenFile(in, kFileReadBlock));
    if (!file) {
        std::fprintf(stderr, "adpcmtool: cannot open %s\n", in);
        return 1;
    }
    ZWaveData wave;
    int32_t result = ZReadWave(file.get(), wave);
    if (result != kSoundOk) {
        std::fprintf(stderr, "adpcmtool: %s is not a PCM WAVE file with sample data\n", in);
        return 1;
    }
    if (wave.format.bitsPerSample != 16) {
        std::fprintf(stderr, "adpcmtool: %s has %d-bit samples; only 16-bit PCM is encoded\n", in,
                     wave.format.bitsPerSample);
        return 1;
    }
    // This total spans all channels and is what the header stores; a stray odd byte at the end is
    // dropped.
    size_t count = wave.samples.size() / 2;
    if (count > static_cast<size_t>(kAdpcmMaxSamples)) {
        std::fprintf(stderr, "adpcmtool: %s is too long\n", in);
        return 1;
    }
    std::vector<uint8_t> bytes;
    PutU32(bytes, 16);
    PutU32(bytes, wave.format.samplesPerSec);
    PutU32(bytes, wave.format.channels);
    PutU32(bytes, static_cast<uint32_t>(count));
    // Samples are interleaved, so i % channels gives each channel its own encoder state; with a
    // shared one, the predictions for one channel would follow the other's signal.
    ZImaChannel state[2];
    int channels = wave.format.channels;
    uint8_t low = 0;
    for (size_t i = 0; i < count; ++i) {
        int16_t s;
        // The samples are held as bytes, so the value is copied out; reading through a cast
        // pointer could break alignment and aliasing rules.
        std::memcpy(&s, wave.samples.data() + 2 * i, 2);
        uint8_t code = ZImaEncode(state[i % static_cast<size_t>(channels)], s);
        // Two 4-bit codes share a byte, the earlier one in the low half: codes 3 and then 10 give
        // 0xA3.
        if (i % 2 == 0) {
            low = code;
        } else {
            bytes.push_back(static_cast<uint8_t>(low | (code << 4)));
        }
    }
    // An odd count leaves one code waiting, which takes a byte with an empty high half: 5 samples
    // make 3 data bytes and a 19-byte file.
    if (count % 2)
        bytes.push_back(low);
    return WriteAll(out, bytes) ? 0 : 1;
}

int Decode(const char* in, const char* out) {
    std::unique_ptr<ZFile> file(ZOpenFile(in, kFileReadBlock));
    if (!file) {
        std::fprintf(stderr, "adpcmtool: cannot open %s\n", in);
        return 1;
    }
    // Goes to the end to learn the size that the header check takes, then back, so that reading
    // starts at the front.
    file->Seek(0, 2);
    int32_t size = file->Tell();
    file->Seek(0, 0);
    ZAdpcmHeader header;
    if (ZReadAdpcmHeader(file.get(), size, header) != kSoundOk) {
        std::fprintf(stderr, "adpcmtool: %s is not an ADPCM sound file\n", in);
        return 1;
    }
    std::vector<int16_t> samples(static_cast<size_t>(header.sampleCount));
    ZImaStreamDecoder decoder(header.channels);
    ZFile* f = file.get();
    // Pulls compressed bytes one at a time from where the header read left the file; the lambda
    // only borrows f, so file must stay alive through this call.
    int32_t got = decoder.Decode(samples.data(), header.sampleCount, [f] { return f->GetChar(); });
    // Drops the part that was not decoded, so the WAVE data holds only the samples really
    // produced.
    samples.resize(static_cast<size_t>(got));
    ZWaveFormat format = ZAdpcmFormat(header);
    const std::vector<uint8_t> bytes =
        ZWaveFileBytes(format, reinterpret_cast<const uint8_t*>(samples.data()),
                       static_cast<uint32_t>(samples.size() * 2));
    return WriteAll(out, bytes) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4)
        return Usage();
    if (std::strcmp(argv[1], "encode") == 0)
        return Encode(argv[2], argv[3]);
    if (std::strcmp(argv[1], "decode") == 0)
        return Decode(argv[2], argv[3]);
    return Usage();
}
