/*
 * Runs the built adpcmtool as a child process and judges it by its exit code and the files it
 * leaves. One test encodes installed recordings, decodes them again and compares the samples by
 * signal-to-noise ratio; the other gives the tool input it must refuse. Output goes to a temporary
 * directory, so the recordings are only read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/TestSupport.h"

namespace {

using dusk::test::BinDir;
using dusk::test::ReadFile;
using dusk::test::TempDir;

// Samples of a 16-bit PCM WAVE file written by a plain encoder (44-byte header).
std::vector<int16_t> Samples(const std::string& bytes, size_t dataAt) {
    // Needs dataAt no greater than the size, or the unsigned subtraction wraps. An odd last byte
    // is dropped.
    std::vector<int16_t> s((bytes.size() - dataAt) / 2);
    std::memcpy(s.data(), bytes.data() + dataAt, s.size() * 2);
    return s;
}

size_t DataOffset(const std::string& bytes) {
    // Starts past the 12-byte RIFF header and skips the chunk's name and size: a name at 36 gives
    // 44. With no such chunk the result is the file's size, hence zero samples.
    for (size_t i = 12; i + 8 <= bytes.size(); ++i)
        if (bytes.compare(i, 4, "data") == 0)
            return i + 8;
    return bytes.size();
}

int RunTool(const std::string& args) {
    std::string command = BinDir() + "/adpcmtool " + args + " 2>/dev/null";
    return WEXITSTATUS(std::system(command.c_str()));
}

TEST(AdpcmToolTest, RealRecordingsSurviveEncodeAndDecode) {
    const std::filesystem::path sounds = "/usr/share/sounds/alsa";
    if (!std::filesystem::exists(sounds))
        GTEST_SKIP() << "no recordings installed (scripts/deps.sh installs them)";
    TempDir dir;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(sounds)) {
        if (entry.path().extension() != ".wav")
            continue;
        std::string in = entry.path().string();
        ASSERT_EQ(RunTool(in + " " + dir.File("x.adp")), 2) << "missing verb is a usage error";
        ASSERT_EQ(RunTool("encode " + in + " " + dir.File("x.adp")), 0) << in;
        ASSERT_EQ(RunTool("decode " + dir.File("x.adp") + " " + dir.File("x.wav")), 0) << in;
        std::string original = ReadFile(in);
        std::string decoded = ReadFile(dir.File("x.wav"));
        std::vector<int16_t> a = Samples(original, DataOffset(original));
        std::vector<int16_t> b = Samples(decoded, DataOffset(decoded));
        // Stops here on a mismatch, because the loop below indexes both arrays by the first one's
        // length.
        ASSERT_EQ(a.size(), b.size()) << in;
        double signal = 0, noise = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            signal += double(a[i]) * a[i];
            noise += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
        }
        // The floor of 1 avoids dividing by zero when decoding is exact. The 12 dB limit means
        // signal energy about 16 times the noise.
        double snr = 10.0 * std::log10(signal / std::max(noise, 1.0));
        std::printf("%s: %zu samples, SNR %.1f dB\n", entry.path().filename().c_str(), a.size(),
                    snr);
        EXPECT_GT(snr, 12.0) << in;
        ++files;
    }
    // Fails when the directory exists but holds no .wav file, which would otherwise pass without
    // testing anything.
    EXPECT_GT(files, 0);
}

TEST(AdpcmToolTest, RefusesWhatItCannotEncode) {
    TempDir dir;
    // An 8-bit PCM file.
    std::string eight =
        std::string("RIFF\x2c\0\0\0WAVEfmt "
                    "\x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x40\x1f\0\0\x01\0\x08\0data\x04\0\0\0",
                    44) +
        "abcd";
    // The header is built with an explicit length because it contains zero bytes, at which a plain
    // C string would end.
    dusk::test::WriteFile(dir.File("eight.wav"), eight);
    EXPECT_EQ(RunTool("encode " + dir.File("eight.wav") + " " + dir.File("o.adp")), 1);
    dusk::test::WriteFile(dir.File("text.wav"), "not a sound at all");
    EXPECT_EQ(RunTool("encode " + dir.File("text.wav") + " " + dir.File("o.adp")), 1);
    EXPECT_EQ(RunTool("decode " + dir.File("text.wav") + " " + dir.File("o.wav")), 1);
    EXPECT_EQ(RunTool("encode " + dir.File("none.wav") + " " + dir.File("o.adp")), 1);
    // Refused input must leave no output file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(dir.File("o.adp")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("o.wav")));
}

} // namespace
