/*
 * Checks the built sound device by its output: a generated tone is played through it, the mixer
 * writes what would be heard to a WAVE file, and the test measures the samples in that file.
 * Sleeps give the mixer time to produce output, so the limits on lengths are loose. Finish has to
 * come after the last use of the opened device, because it deletes the device before it reads the
 * file. The volume formula and the ring write are tested directly, with no device opened.
 */
#include <gtest/gtest.h>

#include <AL/alc.h>

#include <chrono>
#include <memory>
#include <thread>

#include "audio/ZImaAdpcm.h"
#include "audio/ZStreamSound.h"
#include "plugin/audio/ZSoundVoice.h"
#include "plugin/audio/ZVolume.h"
#include "tests/audio/AudioTestOutput.h"

namespace {

using dusk::test::AudioTestOutput;
using dusk::test::MonoFormat;
using dusk::test::Rms;
using dusk::test::Sine;

void Wait(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Makes a mono buffer at the mixer's own output rate and fills it with the whole tone: 0.25 s is
// 11025 samples, or 22050 bytes. The peak of 12000 stands far above the loudness threshold of 500
// used below. Bit 0 of flags asks for a 3D buffer.
int32_t MakeSine(ZAudioDevice* device, double seconds, int32_t flags) {
    ZWaveFormat format = MonoFormat(44100);
    std::vector<int16_t> tone = Sine(44100, seconds, 440.0, 12000.0);
    int32_t bytes = static_cast<int32_t>(tone.size() * 2);
    int32_t h = device->CreateBuffer(&format, bytes, flags);
    device->Write(h, tone.data(), bytes, 0);
    return h;
}

// Frames of output whose level is clearly above silence.
size_t LoudFrames(const std::vector<int16_t>& out) {
    size_t n = 0;
    // Frame f is the pair at 2f and 2f + 1; the bound leaves out a last frame that lacks its right
    // sample.
    for (size_t f = 0; 2 * f + 1 < out.size(); ++f)
        if (std::abs(out[2 * f]) > 500 || std::abs(out[2 * f + 1]) > 500)
            ++n;
    return n;
}

TEST(ZDirectSoundDeviceTest, VolumeFollowsTheDecibelFormula) {
    // The expected values fit 10000 x log10(factor), rounded down and held between -10000 and 0.
    // For 0.5 that is -3010.3, hence -3011; 0.01 would give -20000 and 2.0 about 3010, so each is
    // cut to the nearer limit.
    struct Case {
        float factor;
        int32_t volume;
    } cases[] = {{1.0f, 0},       {0.5f, -3011},  {0.1f, -10000},
                 {0.01f, -10000}, {0.0f, -10000}, {2.0f, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ZVolumeFromFactor(c.factor), c.volume) << c.factor;
    // Hundredths of a decibel: -3011 is -30.11 dB, an amplitude of about 0.031.
    EXPECT_NEAR(ZGainFromVolume(-3011), 0.03122, 1e-4);
    EXPECT_FLOAT_EQ(ZGainFromVolume(0), 1.0f);
    // The bottom of the scale has to be exact silence; the decibel formula alone would leave a
    // gain of 0.00001.
    EXPECT_EQ(ZGainFromVolume(-10000), 0.0f);
}

TEST(ZDirectSoundDeviceTest, DescriptorIsListedByName) {
    AudioTestOutput out;
    ASSERT_NE(out.Descriptor(), nullptr);
    EXPECT_STREQ(out.Descriptor()->GetName(), "DirectSound");
    EXPECT_STREQ(out.Descriptor()->GetModeList(), "");
    EXPECT_EQ(out.Descriptor()->GetMessageHook(), nullptr);
}

TEST(ZDirectSoundDeviceTest, HandlesAreSlotsOneTo1025AndBadHandlesAreIgnored) {
    AudioTestOutput out;
    ZAudioDevice* device = out.Open();
    ASSERT_NE(device, nullptr);
    ZWaveFormat format = MonoFormat(22050);
    std::vector<int32_t> handles;
    for (int i = 0; i < 1025; ++i)
        handles.push_back(device->CreateBuffer(&format, 64, 0));
    EXPECT_EQ(handles.front(), 1);
    EXPECT_EQ(handles.back(), 1025);
    EXPECT_EQ(device->CreateBuffer(&format, 64, 0), 0) << "the table is full";
    EXPECT_EQ(device->Duplicate(1), 0);
    // With the table full, the released slot is the only free one, so the next buffer has to get
    // handle 500 again.
    device->Release(500);
    EXPECT_EQ(device->CreateBuffer(&format, 64, 0), 500);
    device->Release(0);
    device->Release(-3);
    device->Play(0, 0);
    EXPECT_EQ(device->GetPlayPosition(0), -1);
    EXPECT_EQ(device->GetPlayPosition(7), -1) << "not playing";
    ZWaveFormat bad = format;
    bad.channels = 0;
    EXPECT_EQ(device->CreateBuffer(&bad, 64, 0), 0);
}

// First and last frame of the output above the silence threshold, or {0, 0}.
std::pair<size_t, size_t> LoudSpan(const std::vector<int16_t>& out) {
    // Gives a span, not a count: quiet frames between the first and last loud ones are included,
    // so the zero crossings of a tone do not shorten it.
    size_t first = 0, last = 0;
    bool any = false;
    for (size_t f = 0; 2 * f + 1 < out.size(); ++f) {
        if (std::abs(out[2 * f]) > 500 || std::abs(out[2 * f + 1]) > 500) {
            if (!any)
                first = f;
            any = true;
            last = f;
        }
    }
    return {first, last};
}

TEST(ZDirectSoundDeviceTest, PlayedSamplesComeOutAndStopSilences) {
    AudioTestOutput out;
    ZAudioDevice* device = out.Open();
    ASSERT_NE(device, nullptr);
    int32_t h = MakeSine(device, 0.25, 0);
    device->Play(h, 1);
    Wait(400);
    EXPECT_GE(device->GetPlayPosition(h), 0);
    device->Stop(h);
    EXPECT_EQ(device->GetPlayPosition(h), -1);
    Wait(400);
    std::vector<int16_t> samples = out.Finish();
    size_t frames = samples.size() / 2;
    ASSERT_GT(frames, 44100u / 2);
    // Only a looping tone can pass the lower limit, since the buffer holds 11025 frames and the
    // limit is 13230. The upper limit of 26460 fails if the tone runs on after Stop.
    auto [first, last] = LoudSpan(samples);
    // The tone loops across its 0.25 s buffer for about 0.4 s, then nothing follows.
    EXPECT_GT(last - first, 44100u * 3 / 10);
    EXPECT_LT(last - first, 44100u * 6 / 10);
    // The 400 ms wait after Stop is worth 17640 frames; asking for 8820 leaves room for the mixer
    // running late.
    EXPECT_GT(frames - last, 44100u / 5) << "silent after stop";
}

TEST(ZDirectSoundDeviceTest, HalfVolumeIsThirtyDecibelsDownOnTheDeviceScale) {
    AudioTestOutput out;
    ZAudioDevice* device = out.Open();
    ASSERT_NE(device, nullptr);
    int32_t full = MakeSine(device, 0.3, 0);
    // The copy is made at full volume and turned down afterwards, so the two handles must keep
    // separate volumes for the test to pass.
    int32_t half = device->Duplicate(full);
    device->SetVolume(half, 0.5f);
    device->Play(full, 1);
    Wait(400);
    device->Stop(full);
    Wait(200);
    device->Play(half, 1);
    Wait(400);
    device->Stop(half);
    Wait(200);
    std::vector<int16_t> samples = out.Finish();
    auto [first, last] = LoudSpan(samples);
    // The loud measurement reads frames first + 2000 to first + 10000, so the span must be at
    // least that long; skipping the first 2000 keeps the start of the tone out.
    ASSERT_GT(last, first + 10000);
    // The full-volume tone is the loud stretch; the quiet one follows the gap, below the
    // loud threshold.
    double loud = Rms(samples, 0, first + 2000, 8000);
    double quiet = 0;
    // Searches backwards from the end of the file for the quiet tone, and gives up within 4410
    // frames (0.1 s) of the loud one. A gain of 0.0312 brings the peak of 12000 down to about 375,
    // under the loud threshold of 500 but over the 50 tested here. The window then starts 10000
    // frames before the hit, which fits in the roughly 17640 frames the tone lasts.
    for (size_t f = samples.size() / 2; f-- > last + 4410;) {
        if (std::abs(samples[2 * f]) > 50) {
            quiet = Rms(samples, 0, f - 10000, 8000);
            break;
        }
    }
    ASSERT_GT(quiet, 0.0);
    // Taking the ratio of two levels from the same file cancels whatever scaling the mixer applies
    // to both tones alike.
    double db = 20.0 * std::log10(quiet / loud);
    EXPECT_NEAR(db, -30.11, 0.5);
}

TEST(ZDirectSoundDeviceTest, SourceToTheRightIsLouderOnTheRight) {
    AudioTestOutput out;
    ZAudioDevice* device = out.Open();
    ASSERT_NE(device, nullptr);
    int32_t h = MakeSine(device, 0.5, 1);
    device->SetPosition(h, 100.0f, 0.0f, 0.0f);
    device->Play(h, 1);
    Wait(400);
    std::vector<int16_t> samples = out.Finish();
    size_t frames = samples.size() / 2;
    // Both channels are measured over the middle half of the file, which keeps the start and the
    // end of the output out of the comparison.
    double left = Rms(samples, 0, frames / 4, frames / 2);
    double right = Rms(samples, 1, frames / 4, frames / 2);
    EXPECT_GT(right, 2.0 * left) << "left " << left << " right " << right;
}

TEST(ZDirectSoundDeviceTest, DuplicateSharesSamplesAndKeeps3D) {
    AudioTestOutput out;
    ZAudioDevice* device = out.Open();
    ASSERT_NE(device, nullptr);
    int32_t h = MakeSine(device, 0.2, 1);
    int32_t copy = device->Duplicate(h);
    ASSERT_NE(copy, 0);
    device->Release(h); // the copy keeps the shared samples alive
    device->SetPosition(copy, 0.0f, 0.0f, 10.0f);
    device->Play(copy, 0);
    // The tone lasts 0.2 s, so after 50 ms the copy must still be playing, and after 400 ms more
    // it must have ended without a Stop.
    Wait(50);
    EXPECT_GE(device->GetPlayPosition(copy), 0);
    Wait(400);
    EXPECT_EQ(device->GetPlayPosition(copy), -1) << "a one-shot ends by itself";
    std::vector<int16_t> samples = out.Finish();
    // The tone is worth 8820 frames; half of that is enough, because frames near its zero
    // crossings do not count as loud.
    EXPECT_GT(LoudFrames(samples), 44100u / 10);
}

// A one-second ADPCM tone of whole cycles, so that its repeat joins without a click.
std::string ToneFile(int rate) {
    // At 22050 samples a second a 441 Hz cycle takes exactly 50 samples, so one second holds 441
    // whole cycles and the last sample leads straight into the first.
    std::vector<int16_t> tone = Sine(rate, 1.0, 441.0, 9000.0);
    std::string bytes;
    auto put = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>(v >> (8 * i));
    };
    // The header is four little-endian 32-bit numbers: bits per sample, rate, channels and sample
    // count.
    put(16);
    put(static_cast<uint32_t>(rate));
    put(1);
    put(static_cast<uint32_t>(tone.size()));
    ZImaChannel state;
    // Packs two codes into a byte, the earlier one in the low half. One encoder state runs through
    // the whole tone, since each code depends on those before it. An odd last sample would be left
    // out, so the tone needs an even length.
    for (size_t i = 0; i + 1 < tone.size(); i += 2) {
        uint8_t lo = ZImaEncode(state, tone[i]);
        uint8_t hi = ZImaEncode(state, tone[i + 1]);
        bytes += static_cast<char>(lo | (hi << 4));
    }
    return bytes;
}

TEST(ZDirectSoundDeviceTest, LoopingStreamCrossesItsFileEndWithoutAGap) {
    AudioTestOutput out;
    ZAudioDevice* device = out.Open();
    ASSERT_NE(device, nullptr);
    dusk::test::TempDir dir;
    dusk::test::WriteFile(dir.File("tone.adp"), ToneFile(22050));
    {
        // The stream is handed the device, so its scope ends before Finish deletes that device.
        ZStreamSound stream(device);
        ASSERT_EQ(stream.Load(dir.File("tone.adp").c_str()), 0);
        stream.Play(1);
        for (int i = 0; i < 250; ++i) { // 2.5 s of frames
            stream.Update();
            Wait(10);
        }
        stream.Stop();
    }
    std::vector<int16_t> samples = out.Finish();
    auto [first, last] = LoudSpan(samples);
    ASSERT_GT(last - first, 44100u * 2) << "played past two repeats of the file";
    // A gap is a run of more than a millisecond near zero; a 441 Hz tone only grazes zero.
    size_t quiet = 0, longest = 0;
    for (size_t f = first; f <= last; ++f) {
        // In the output a 441 Hz cycle takes 100 frames, and near zero the wave moves by hundreds
        // from one frame to the next. A crossing therefore holds only a frame or two below 150,
        // far from the limit of 44, which is about a millisecond.
        quiet = std::abs(samples[2 * f]) < 150 ? quiet + 1 : 0;
        longest = std::max(longest, quiet);
    }
    EXPECT_LT(longest, 44u);
}

TEST(ZDirectSoundDeviceTest, TwoDevicesFeedTheirVoicesAtOnce) {
    // Each device's feeder keeps its own mixer context; on a shared one the feeders would queue
    // each other's voices into the wrong context and starve them.
    AudioTestOutput out;
    ASSERT_NE(out.Descriptor(), nullptr);
    {
        // These devices are made directly from the descriptor, so the fixture does not delete
        // them; the inner scope destroys both before the fixture closes the library.
        std::unique_ptr<ZAudioDevice> a(out.Descriptor()->Create("", nullptr));
        std::unique_ptr<ZAudioDevice> b(out.Descriptor()->Create("", nullptr));
        int32_t ha = MakeSine(a.get(), 0.25, 0);
        int32_t hb = MakeSine(b.get(), 0.25, 1);
        ASSERT_NE(ha, 0);
        ASSERT_NE(hb, 0);
        a->Play(ha, 1);
        b->Play(hb, 1);
        // Both play cursors keep moving while the game keeps calling both devices.
        int32_t lastA = a->GetPlayPosition(ha), lastB = b->GetPlayPosition(hb);
        int movesA = 0, movesB = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Counts how often each cursor is seen at a new place while calls to both devices
        // alternate on this thread. The deadline turns a starved voice into a failed check below
        // instead of an endless loop.
        while ((movesA < 20 || movesB < 20) && std::chrono::steady_clock::now() < deadline) {
            a->SetVolume(ha, 0.9f);
            b->SetPosition(hb, 1.0f, 0.0f, 0.0f);
            const int32_t pa = a->GetPlayPosition(ha), pb = b->GetPlayPosition(hb);
            ASSERT_GE(pa, 0);
            ASSERT_GE(pb, 0);
            movesA += pa != lastA;
            movesB += pb != lastB;
            lastA = pa;
            lastB = pb;
            std::this_thread::yield();
        }
        EXPECT_GE(movesA, 20);
        EXPECT_GE(movesB, 20);
        // Every thread sets its own context; the process-wide one, which a thread of no device
        // sees, stays unset.
        ALCcontext* shared = nullptr;
        std::thread([&shared] { shared = alcGetCurrentContext(); }).join();
        EXPECT_EQ(shared, nullptr);
        a->Stop(ha);
        b->Stop(hb);
        EXPECT_EQ(a->GetPlayPosition(ha), -1);
        EXPECT_EQ(b->GetPlayPosition(hb), -1);
    }
}

TEST(ZDirectSoundDeviceTest, WriteWrapsPastTheEndOfARing) {
    auto memory = std::make_shared<ZSampleMemory>();
    memory->format = MonoFormat(8000);
    memory->bytes.assign(8, 0);
    ZSoundVoice voice(memory, false);
    const uint8_t block[6] = {1, 2, 3, 4, 5, 6};
    voice.Write(block, 6, 6); // fills the last two bytes, then the first four
    EXPECT_EQ(memory->bytes, (std::vector<uint8_t>{3, 4, 5, 6, 0, 0, 1, 2}));
    voice.Write(block, 6, 8); // an offset past the end writes nothing
    // Only the first 8 bytes may land. If the count were not cut to the buffer's size, later bytes
    // would wrap round and overwrite the nines.
    uint8_t big[100] = {9, 9, 9, 9, 9, 9, 9, 9, 7, 7};
    voice.Write(big, 100, 0); // never more than the buffer holds
    EXPECT_EQ(memory->bytes, (std::vector<uint8_t>(8, 9)));
}

} // namespace
