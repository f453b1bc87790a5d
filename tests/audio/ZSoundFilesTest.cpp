/*
 * Tests the sound file readers, the ADPCM codec and the classes that load and stream sounds, all
 * without a sound card. Helpers build small files byte by byte, the tests write them to a
 * temporary directory, and the code under test reads them back. Loaded sounds are then checked
 * through the buffers of the fake device. In the stream tests the test itself moves the play
 * cursor and calls Update, so the results do not depend on the clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "audio/ZImaAdpcm.h"
#include "audio/ZSound.h"
#include "audio/ZSoundFiles.h"
#include "audio/ZStreamSound.h"
#include "render/ZRenderer.h"
#include "tests/audio/FakeAudioDevice.h"
#include "tests/support/TestSupport.h"

namespace {

using dusk::test::FakeAudioDevice;
using dusk::test::TempDir;

// Writes the lowest byte first whatever the host's byte order: 22050, which is 0x5622, becomes 22
// 56 00 00.
std::string U32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    return s;
}
std::string U16(uint16_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
}

// The defaults describe a valid file of four mono 16-bit samples, so a case changes just the
// fields it is about. The claimed data size is kept apart from the data itself, which lets a
// header promise more or less than the file holds.
struct WaveSpec {
    uint16_t tag = 1, channels = 1;
    uint32_t rate = 22050;
    uint16_t bits = 16;
    uint32_t fmtSize = 16;
    uint32_t claimedData = 8;
    std::string data = std::string("\x01\x00\x02\x00\x03\x00\x04\x00", 8);
    bool withData = true;
};

std::string Wave(const WaveSpec& w) {
    // The RIFF size is written as 100 whatever the true length, 64 bytes for the default file, so
    // a reader that insisted on it would fail the valid cases.
    std::string s = "RIFF" + U32(100) + "WAVEfmt " + U32(w.fmtSize) + U16(w.tag) + U16(w.channels) +
                    U32(w.rate) + U32(w.rate * w.channels * w.bits / 8) +
                    U16(static_cast<uint16_t>(w.channels * w.bits / 8)) + U16(w.bits);
    // Pads the format chunk up to its stated size, two bytes for a size of 18. The size must be at
    // least 16, because the subtraction is unsigned and would wrap to a huge length.
    s += std::string(w.fmtSize - 16, 'x');
    s += "LIST" + U32(4) + "junk"; // a chunk the sliding search passes over
    if (w.withData)
        s += "data" + U32(w.claimedData) + w.data;
    return s;
}

// Builds a 16-byte header followed by code bytes that carry two codes each, so 5 bytes hold 10
// samples. The count in the header is free to disagree with that.
std::string Adpcm(int32_t bits, int32_t rate, int32_t channels, int32_t count, size_t codeBytes) {
    return U32(static_cast<uint32_t>(bits)) + U32(static_cast<uint32_t>(rate)) +
           U32(static_cast<uint32_t>(channels)) + U32(static_cast<uint32_t>(count)) +
           std::string(codeBytes, '\x37');
}

int32_t ReadWaveBytes(const std::string& bytes, ZWaveData& out) {
    TempDir dir;
    dusk::test::WriteFile(dir.File("a.wav"), bytes);
    std::unique_ptr<ZFile> f(ZOpenFile(dir.File("a.wav").c_str(), 4096));
    return ZReadWave(f.get(), out);
}

TEST(ZSoundFilesTest, WaveReaderAcceptsPlayablePcmAndRefusesTheRest) {
    struct Case {
        const char* what;
        WaveSpec spec;
        int32_t result;
        size_t bytes;
    } cases[] = {
        {"plain", {}, kSoundOk, 8},
        {"18-byte fmt chunk",
         [] {
             WaveSpec w;
             w.fmtSize = 18;
             return w;
         }(),
         kSoundOk, 8},
        {"data size beyond the file is cut",
         [] {
             WaveSpec w;
             // The claim is far beyond the 8 bytes present, so the reader has to go by what the
             // file really holds.
             w.claimedData = 0x7FFFFFF0;
             return w;
         }(),
         kSoundOk, 8},
        {"odd data size keeps whole frames",
         [] {
             WaveSpec w;
             // A mono 16-bit frame takes 2 bytes, so 7 bytes hold three whole frames and 6 bytes
             // are kept.
             w.claimedData = 7;
             return w;
         }(),
         kSoundOk, 6},
        {"float samples",
         [] {
             WaveSpec w;
             w.tag = 3;
             w.bits = 32;
             return w;
         }(),
         kSoundNotThisKind, 0},
        {"no channels",
         [] {
             WaveSpec w;
             w.channels = 0;
             return w;
         }(),
         kSoundNotThisKind, 0},
        {"six channels",
         [] {
             WaveSpec w;
             w.channels = 6;
             return w;
         }(),
         kSoundNotThisKind, 0},
        {"rate 0",
         [] {
             WaveSpec w;
             w.rate = 0;
             return w;
         }(),
         kSoundNotThisKind, 0},
        {"24-bit",
         [] {
             WaveSpec w;
             w.bits = 24;
             return w;
         }(),
         kSoundNotThisKind, 0},
        {"no data chunk",
         [] {
             WaveSpec w;
             w.withData = false;
             return w;
         }(),
         kSoundNoData, 0},
    };
    for (const Case& c : cases) {
        // A fresh result for each case lets the size check below also show that a refused file
        // yields no samples.
        ZWaveData out;
        EXPECT_EQ(ReadWaveBytes(Wave(c.spec), out), c.result) << c.what;
        EXPECT_EQ(out.samples.size(), c.bytes) << c.what;
    }
    ZWaveData out;
    // A foreign signature and a file too short to hold one get the same answer, which differs from
    // the one for a WAVE file without data.
    EXPECT_EQ(ReadWaveBytes("OggS....", out), kSoundNotThisKind);
    EXPECT_EQ(ReadWaveBytes("RIF", out), kSoundNotThisKind);
}

TEST(ZSoundFilesTest, AdpcmHeaderIsCheckedAndCountsCutToTheFile) {
    // The count covers the samples of all channels together. In mono, 5 code bytes cap it at 10;
    // in stereo, 4 bytes could give 8 samples, but a count of 7 is cut to 6 so that left and right
    // stay paired. A count of 0x7FFFFFFF is refused, not cut, because at 2 bytes a sample its size
    // no longer fits in 32 signed bits.
    struct Case {
        const char* what;
        std::string bytes;
        int32_t result;
        int32_t count;
    } cases[] = {
        {"mono", Adpcm(16, 22050, 1, 10, 5), kSoundOk, 10},
        {"count beyond the codes", Adpcm(16, 22050, 1, 1000, 5), kSoundOk, 10},
        {"stereo keeps whole frames", Adpcm(16, 22050, 2, 7, 4), kSoundOk, 6},
        {"8 bits", Adpcm(8, 22050, 1, 10, 5), kSoundNotThisKind, 0},
        {"no channels", Adpcm(16, 22050, 0, 10, 5), kSoundNotThisKind, 0},
        {"three channels", Adpcm(16, 22050, 3, 10, 5), kSoundNotThisKind, 0},
        {"rate 0", Adpcm(16, 0, 1, 10, 5), kSoundNotThisKind, 0},
        {"negative count", Adpcm(16, 22050, 1, -4, 5), kSoundNotThisKind, 0},
        {"count that overflows byte sizes", Adpcm(16, 22050, 2, 0x7FFFFFFF, 5), kSoundNotThisKind,
         0},
        {"short header", std::string("\x10\0\0\0", 4), kSoundNotThisKind, 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dusk::test::WriteFile(dir.File("a.adp"), c.bytes);
        std::unique_ptr<ZFile> f(ZOpenFile(dir.File("a.adp").c_str(), 4096));
        ZAdpcmHeader h;
        EXPECT_EQ(ZReadAdpcmHeader(f.get(), static_cast<int32_t>(c.bytes.size()), h), c.result)
            << c.what;
        // The count is compared only for accepted files, so the zeros in the refused rows are not
        // checked.
        if (c.result == kSoundOk)
            EXPECT_EQ(h.sampleCount, c.count) << c.what;
    }
}

TEST(ZSoundFilesTest, ImaDecoderFollowsTheStandardTables) {
    ZImaChannel ch;
    // Code 7 from the start: step 7, difference (15 x 7) >> 3 = 13; index 0 + 8.
    EXPECT_EQ(ZImaDecode(ch, 7), 13);
    EXPECT_EQ(ch.stepIndex, 8);
    // Step 16 now; code 15 subtracts 30.
    EXPECT_EQ(ZImaDecode(ch, 15), -17);
    ZImaChannel clamp;
    // Index 88 is the last step, 32767, so code 7 would add (15 x 32767) >> 3 = 61438. The result
    // has to stop at the 16-bit limit, and the index, due to rise by 8, has to stay at 88.
    clamp.predictor = 32760;
    clamp.stepIndex = 88;
    EXPECT_EQ(ZImaDecode(clamp, 7), 32767);
    EXPECT_EQ(clamp.stepIndex, 88);
    // Stereo codes alternate left, right, low nibble first, carried across calls.
    ZImaStreamDecoder d(2);
    const uint8_t codes[] = {0x70, 0x07};
    size_t at = 0;
    // Supplies one code byte at a time and answers -1 once they run out.
    auto next = [&] { return at < sizeof codes ? codes[at++] : -1; };
    int16_t out[4];
    // The first call stops after the left sample, in the middle of both a frame and a byte. The
    // decoder has to keep the unused high half and remember that the right channel is next.
    EXPECT_EQ(d.Decode(out, 1, next), 1);
    EXPECT_EQ(d.Decode(out + 1, 3, next), 3);
    EXPECT_EQ(out[0], 0);  // left, code 0: +0 (difference 7 >> 3 = 0)
    EXPECT_EQ(out[1], 13); // right, code 7
    EXPECT_EQ(out[2], 13); // left, code 7
    EXPECT_EQ(out[3], 15); // right, code 0 at step 16: 16 >> 3 = 2 more
}

// Runs each test inside its own temporary directory, so files go by bare names. TearDown leaves
// that directory before the member that owns it is destroyed. The device is a member too, so it
// outlives the sounds and streams that test bodies create on it.
class SoundTest : public testing::Test {
  protected:
    void SetUp() override { chdir = std::make_unique<dusk::test::ScopedChdir>(dir.Path()); }
    void TearDown() override { chdir.reset(); }
    TempDir dir;
    std::unique_ptr<dusk::test::ScopedChdir> chdir;
    FakeAudioDevice device;
};

TEST_F(SoundTest, LoadsWaveThenFallsBackToAdpcmUnderAWaveName) {
    dusk::test::WriteFile("door.wav", Wave({}));
    dusk::test::WriteFile("voice.wav", Adpcm(16, 11025, 1, 8, 4));
    ZSound door(&device);
    EXPECT_EQ(door.Load("door.wav"), 0);
    ASSERT_NE(door.Handle(), 0);
    EXPECT_EQ(device.buffers.at(door.Handle()).bytes->size(), 8u);
    EXPECT_EQ(device.buffers.at(door.Handle()).flags & 1, 1) << "effects are 3D buffers";
    ZSound voice(&device);
    EXPECT_EQ(voice.Load("voice.wav"), 0);
    const auto& b = device.buffers.at(voice.Handle());
    EXPECT_EQ(b.format.samplesPerSec, 11025u);
    // The 4 code bytes unpack to 8 samples of 2 bytes each, so the buffer holds decoded sound, not
    // codes.
    EXPECT_EQ(b.bytes->size(), 16u);
    ZSound missing(&device);
    EXPECT_EQ(missing.Load("none.wav"), 1);
    ZSound silent(nullptr);
    EXPECT_EQ(silent.Load("door.wav"), 0) << "no audio device: success without a buffer";
    EXPECT_EQ(silent.Handle(), 0);
    EXPECT_EQ(silent.Duplicate(), nullptr);
}

TEST_F(SoundTest, CacheHandsOutTheMasterFirstThenDuplicates) {
    dusk::test::WriteFile("step.wav", Wave({}));
    ZRenderer scene;
    scene.audio = &device;
    ZSound* first = scene.LoadSound("step.wav");
    ZSound* second = scene.LoadSound("STEP.WAV");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr) << "names are compared without regard to case";
    EXPECT_NE(first->Handle(), second->Handle());
    EXPECT_EQ(*device.buffers.at(first->Handle()).bytes,
              *device.buffers.at(second->Handle()).bytes);
    scene.ReleaseSound(second);
    scene.ReleaseSound(first);
    EXPECT_EQ(device.buffers.count(first->Handle()), 1u) << "the master copy stays loaded";
    // The master has been handed back by now, yet it is not given out a second time.
    ZSound* third = scene.LoadSound("step.wav");
    ASSERT_NE(third, nullptr);
    EXPECT_NE(third, first) << "a later request is a duplicate again";
    EXPECT_EQ(scene.LoadSound("missing.wav"), nullptr);
    scene.ReleaseSound(third);
}

// A stream of a ramp 0, 1, 2, ... so that every position of the output says which sample of the
// file it holds.
struct RampStream {
    int32_t rate = 100; // one block = 200 bytes
    int32_t count = 250;
    std::vector<int16_t> decoded;

    std::string File() {
        std::string bytes =
            U32(16) + U32(static_cast<uint32_t>(rate)) + U32(1) + U32(static_cast<uint32_t>(count));
        ZImaChannel enc, dec;
        uint8_t low = 0;
        decoded.clear();
        for (int32_t i = 0; i < count; ++i) {
            // Climbs by 300 a sample and drops back to 0 every 50 samples, so the peak is 14700
            // and the values fit in 16 bits for any count.
            int16_t target = static_cast<int16_t>((i % 50) * 300);
            uint8_t code = ZImaEncode(enc, target);
            // The coding loses detail, so the expected samples are what a decoder makes of the
            // codes, not the targets themselves.
            decoded.push_back(ZImaDecode(dec, code));
            // A byte is written only once its second code is known, so count has to be even or the
            // last code is lost.
            if (i % 2 == 0)
                low = code;
            else
                bytes += static_cast<char>(low | (code << 4));
        }
        return bytes;
    }
};

TEST_F(SoundTest, LoopingStreamRunsAcrossTheFileEndWithoutAGap) {
    // The default file decodes to 500 bytes, a multiple of neither the 200-byte block nor the
    // 1400-byte ring, so its end falls at changing places in both.
    RampStream ramp;
    dusk::test::WriteFile("music.adp", ramp.File());
    ZStreamSound stream(&device);
    ASSERT_EQ(stream.Load("music.adp"), 0);
    EXPECT_EQ(stream.BlockBytes(), 200);
    EXPECT_EQ(stream.RingBytes(), 1400);
    stream.Play(1);
    auto& b = device.buffers.at(stream.Handle());
    ASSERT_TRUE(b.playing);
    // Walk the play cursor through several repeats, a little at a time, checking every sample
    // under it against the file played over and over.
    int64_t played = 0;
    // Each step plays 20 samples, or 40 bytes, a fifth of a block, before Update may refill. The
    // 400 steps cover 8000 samples, which is 32 passes over the file.
    for (int step = 0; step < 400; ++step) {
        for (int i = 0; i < 20; ++i) {
            int16_t s;
            std::memcpy(&s, b.bytes->data() + b.position, 2);
            // Later passes must match the first sample for sample, so the decoder has to start
            // afresh each time the file does.
            ASSERT_EQ(s, ramp.decoded[static_cast<size_t>((played / 2) % ramp.count)])
                << "sample " << played / 2;
            played += 2;
            b.position = static_cast<int32_t>(played % stream.RingBytes());
        }
        stream.Update();
        ASSERT_TRUE(b.playing);
    }
    EXPECT_GT(played / 2, 3 * ramp.count);
}

TEST_F(SoundTest, OneShotStreamPlaysSilenceThenStopsWhenTheRingPassesTheEnd) {
    RampStream ramp;
    ramp.count = 1000; // 10 blocks: longer than the ring
    dusk::test::WriteFile("music.adp", ramp.File());
    ZStreamSound stream(&device);
    ASSERT_EQ(stream.Load("music.adp"), 0);
    stream.Play(0);
    auto& b = device.buffers.at(stream.Handle());
    int64_t played = 0;
    int64_t steps = 0;
    // The step limit ends the loop if the stream never stops; the check after it then fails.
    while (b.playing && steps < 1000) {
        if (played / 2 < ramp.count) {
            int16_t s;
            std::memcpy(&s, b.bytes->data() + b.position, 2);
            ASSERT_EQ(s, ramp.decoded[static_cast<size_t>(played / 2)]);
        } else if (played < stream.End()) {
            // Reached when the cursor has passed the 2000 bytes of data but the stream reports an
            // end still further on.
            FAIL() << "counted past the end";
        } else if (played / 2 < ramp.count + 200) {
            // Checks the first 200 samples after the data, bytes 2000 to 2400 of the play, where
            // old ring contents would be heard if they were not overwritten with zeros.
            int16_t s;
            std::memcpy(&s, b.bytes->data() + b.position, 2);
            ASSERT_EQ(s, 0) << "silence after the data";
        }
        played += 40;
        b.position = static_cast<int32_t>(played % stream.RingBytes());
        stream.Update();
        ++steps;
    }
    EXPECT_FALSE(b.playing);
    // The ring wrapped at or after the end of the data: 2000 bytes, so at the third wrap (2800).
    EXPECT_GE(played, 2000);
    // The wrap at 1400 bytes comes before the data ends at 2000, so playing goes on; the wrap at
    // 2800 is the first one after it. One further step of 40 bytes is allowed.
    EXPECT_LE(played, 2800 + 40);
}

} // namespace
