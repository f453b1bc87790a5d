// Sound decoding and mixing costs.
//   ImaDecode / PcmCopy: samples per second of ADPCM decoding against a plain copy of PCM.
//   Mix3D/N: OpenAL Soft rendering one second of N looping 3D sources offline; a real-time
//   factor below 1 means the mixer would fall behind with that many sources playing.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/ZImaAdpcm.h"

namespace {

// Times ADPCM decoding, a plain copy and 3D mixing, each with its input built before the timed
// loop. Codes encodes a sine wave into bytes that ImaDecode decodes from the start in each
// iteration, and PcmCopy moves the same number of samples, so their rates compare directly. Mix3D
// stands apart: it opens a loopback device, starts its sources once and then times only the
// rendering.
constexpr int32_t kSamples = 1 << 20;

std::vector<uint8_t> Codes() {
    std::vector<uint8_t> codes(kSamples / 2);
    ZImaChannel enc;
    // Each byte holds two codes, the earlier sample in the low four bits: samples 0 and 1 go to
    // byte 0, samples 2 and 3 to byte 1. IMA coding predicts from the samples before, so they must
    // be encoded in order.
    for (int32_t i = 0; i < kSamples; i += 2) {
        auto s = [](int32_t k) { return static_cast<int16_t>(9000 * std::sin(k * 0.05)); };
        uint8_t lo = ZImaEncode(enc, s(i));
        uint8_t hi = ZImaEncode(enc, s(i + 1));
        codes[static_cast<size_t>(i / 2)] = static_cast<uint8_t>(lo | (hi << 4));
    }
    return codes;
}

void ImaDecode(benchmark::State& state) {
    std::vector<uint8_t> codes = Codes();
    std::vector<int16_t> out(kSamples);
    for (auto _ : state) {
        ZImaStreamDecoder d(1);
        size_t at = 0;
        // The conditional yields an int, so a code byte of 255 stays distinct from the -1 that
        // marks the end.
        d.Decode(out.data(), kSamples, [&] { return at < codes.size() ? codes[at++] : -1; });
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(ImaDecode);

void PcmCopy(benchmark::State& state) {
    std::vector<int16_t> in(kSamples, 7), out(kSamples);
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), kSamples * 2);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(PcmCopy);

void Mix3D(benchmark::State& state) {
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
        alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!open || !render) {
        state.SkipWithError("no loopback rendering in this OpenAL");
        return;
    }
    ALCdevice* device = open(nullptr);
    const int32_t wanted = static_cast<int32_t>(state.range(0));
    const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                            ALC_SHORT_SOFT,           ALC_FREQUENCY,   44100,
                            ALC_MONO_SOURCES,         wanted,          0};
    ALCcontext* context = alcCreateContext(device, attrs);
    alcMakeContextCurrent(context);
    // One second of a mono tone at 22050 Hz; by default OpenAL places only mono buffers in 3D.
    std::vector<int16_t> tone(22050);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<int16_t>(8000 * std::sin(static_cast<double>(i) * 0.1));
    ALuint buffer;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, tone.data(), static_cast<ALsizei>(tone.size() * 2),
                 22050);
    std::vector<ALuint> sources;
    for (int32_t i = 0; i < wanted; ++i) {
        ALuint s = 0;
        alGetError();
        alGenSources(1, &s);
        // Sources are made one at a time, so if one is refused the run goes on with those it has,
        // and the "sources" counter shows fewer than the argument.
        if (alGetError() != AL_NO_ERROR)
            break;
        alSourcei(s, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcei(s, AL_LOOPING, AL_TRUE);
        alSourcef(s, AL_REFERENCE_DISTANCE, 64.0f);
        alSourcef(s, AL_MAX_DISTANCE, 3200.0f);
        alSource3f(s, AL_POSITION, 100.0f * std::cos(i * 0.7f), 0.0f, 100.0f * std::sin(i * 0.7f));
        alSourcePlay(s);
        sources.push_back(s);
    }
    // The render call counts frames, so 44100 stereo frames need 88200 samples.
    std::vector<int16_t> out(44100 * 2);
    for (auto _ : state)
        render(device, out.data(), 44100);
    state.counters["sources"] = static_cast<double>(sources.size());
    // One iteration renders one second of sound.
    state.counters["realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // A buffer can't be deleted while a source still uses it, so the sources go first.
    alDeleteSources(static_cast<ALsizei>(sources.size()), sources.data());
    alDeleteBuffers(1, &buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}
BENCHMARK(Mix3D)->Arg(16)->Arg(64)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

} // namespace
