// The sound generator: its descriptions, what it renders, and the program as the build runs it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "audio/ZSoundFiles.h"
#include "foundation/ZFile.h"
#include "tests/support/TestSupport.h"
#include "tools/mkpet/PetDescription.h"
#include "tools/sfxmake/SoundDescription.h"
#include "tools/sfxmake/SoundSynth.h"

using namespace dusk::test;

namespace {

// Runs both stages, parsing and then building. The second is skipped when the first fails, so the
// error is the one left by the stage that refused the text. The name "test.txt" is what the
// expected messages carry in front of their line numbers.
bool Build(const std::string& text, std::vector<sfxmake::Sound>& sounds, std::string& error) {
    std::vector<mkpet::Section> sections;
    return mkpet::ParseDescription(text, "test.txt", sections, error) &&
           sfxmake::BuildSounds(sections, sounds, error);
}

// For descriptions that must give exactly one sound. GoogleTest's ASSERT macros cannot be used in
// a function that returns a value, so the checks here only record a failure. The empty case then
// hands back a default Sound instead of indexing an empty vector.
sfxmake::Sound One(const std::string& text) {
    std::vector<sfxmake::Sound> sounds;
    std::string error;
    EXPECT_TRUE(Build(text, sounds, error)) << error;
    EXPECT_EQ(sounds.size(), 1u);
    return sounds.empty() ? sfxmake::Sound{} : sounds[0];
}

// Two values in each of two varies make 2 x 2 sounds. The order is checked too: the vary given
// first changes slowest, so both feet of wood come before iron. Each name and frequency takes its
// values from the same combination: wood with R gives 150*0.5+10 = 85, iron with L gives 500*1+10
// = 510.
TEST(SfxmakeDescription, VariesMakeEveryCombination) {
    std::vector<sfxmake::Sound> sounds;
    std::string error;
    ASSERT_TRUE(Build("[vary floor]\n"
                      "wood = tone 150\n"
                      "iron = tone 500\n"
                      "[vary foot]\n"
                      "L = pitch 1\n"
                      "R = pitch 0.5\n"
                      "[sound walk/{floor}_{foot}.wav]\n"
                      "layer = sine\n"
                      "freq = {tone}*{pitch}+10\n",
                      sounds, error))
        << error;
    struct Case {
        const char* name;
        double freq;
    };
    const Case cases[] = {{"walk/wood_L.wav", 160},
                          {"walk/wood_R.wav", 85},
                          {"walk/iron_L.wav", 510},
                          {"walk/iron_R.wav", 260}};
    // Must stop the test on a mismatch, because the loop uses the index of a sound to read the
    // table.
    ASSERT_EQ(sounds.size(), std::size(cases));
    for (size_t i = 0; i < sounds.size(); ++i) {
        EXPECT_EQ(sounds[i].name, cases[i].name);
        ASSERT_EQ(sounds[i].layers.size(), 1u);
        EXPECT_DOUBLE_EQ(sounds[i].layers[0].freqFrom, cases[i].freq) << cases[i].name;
    }
    // Variants draw different noise.
    EXPECT_NE(sounds[0].seed, sounds[1].seed);
}

TEST(SfxmakeDescription, BadDescriptionsAreRefusedWithTheirLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"[sound a.wav]\n", "has no layer"},
        {"[sound a.wav]\nlayer = organ\n", "test.txt:2: unknown layer kind"},
        {"[sound a.wav]\nlayer = sine\nfreq = loud\n", "test.txt:3: freq: \"loud\" is not"},
        {"[sound a.wav]\nlayer = sine\nfreq = 0\n", "freq must lie in"},
        {"[sound a.wav]\nlayer = sine\nfreq = 1 2 3\n", "freq takes 1 to 2 numbers"},
        {"[sound a.wav]\nlayer = sine\nlength = -1\n", "length must lie in"},
        {"[sound a.wav]\nlayer = sine\nlength = 1e9\n", "length must lie in"},
        {"[sound a.wav]\nlayer = sine\nnotes = A4 H2\n", "\"H2\" is not a note"},
        {"[sound a.wav]\nlayer = sine\nrepeat = 100000 1\n", "repeat count must lie in"},
        {"[sound a.wav]\nlayer = sine\ncolour = red\n", "unknown layer key \"colour\""},
        {"[sound a.wav]\nrate = 100\nlayer = sine\n", "rate must lie in"},
        {"[sound a.wav]\nbogus = 1\nlayer = sine\n", "unknown key \"bogus\" before"},
        {"[sound {x}.wav]\nlayer = sine\n", "no [vary x] comes before"},
        {"[vary x]\na = k 1\n[sound s.wav]\nlayer = sine\nfreq = {k}\n",
         "nothing is given for {k}"},
        {"[vary x]\na = k\n", "KEY NUMBER pairs"},
        {"[vary x]\n", "lists no values"},
        {"[sound ../up.wav]\nlayer = sine\n", "is not a file name below the folder"},
        {"[sound /abs.wav]\nlayer = sine\n", "is not a file name below the folder"},
        {"[sound a.wav]\nlayer = sine\n[sound a.wav]\nlayer = sine\n", "a.wav is made twice"},
        {"[picture a.bmp]\n", "unknown section [picture]"},
    };
    for (const Case& c : cases) {
        std::vector<sfxmake::Sound> sounds;
        std::string error;
        EXPECT_FALSE(Build(c.text, sounds, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " gave: " << error;
    }
}

// Products bind before sums and a sign may follow a plus: "0.5*4+-1" is 2 + -1 = 1. A missing
// operand, a word, a number too large for a double and "nan" are all refused.
TEST(SfxmakeDescription, NumbersAreSumsOfProducts) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {{"2", true, 2},        {"2*3", true, 6}, {"1+2*3", true, 7},
                          {"0.5*4+-1", true, 1}, {"", false, 0},   {"2*", false, 0},
                          {"+", false, 0},       {"x", false, 0},  {"1e999", false, 0},
                          {"3*nan", false, 0}};
    for (const Case& c : cases) {
        double v = 0;
        EXPECT_EQ(sfxmake::ReadNumber(c.text, v), c.ok) << c.text;
        // The value is compared only for accepted texts; what a refused one leaves in v is not
        // part of the test.
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}

// Zero crossings per second of a stretch of samples: twice the frequency of a pure tone.
double CrossingRate(const std::vector<int16_t>& s, size_t from, size_t to, int rate) {
    // Counts changes of sign between neighbours, which is why the loop starts one past the first
    // sample. Zero counts as positive, so a stretch of pure silence gives no crossings.
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
        crossings += (s[i - 1] < 0) != (s[i] < 0);
    // Scales the count to one second: about 1000 crossings in 11025 samples at 22050 a second give
    // 2000, the rate of a 1000 Hz tone.
    return crossings * static_cast<double>(rate) / static_cast<double>(to - from);
}

TEST(SfxmakeRender, ToneHasItsPitchLengthAndPeak) {
    const sfxmake::Sound sound = One("[sound a.wav]\n"
                                     "rate = 22050\n"
                                     "peak = 0.5\n"
                                     "layer = sine\n"
                                     "freq = 1000\n"
                                     "length = 0.5\n");
    const std::vector<int16_t> s = sfxmake::Render(sound);
    // Half a second at 22050 samples a second.
    ASSERT_EQ(s.size(), 11025u);
    EXPECT_NEAR(CrossingRate(s, 0, s.size(), 22050), 2000, 10);
    int loudest = 0;
    for (int16_t v : s)
        loudest = std::max(loudest, std::abs(static_cast<int>(v)));
    EXPECT_NEAR(loudest, 0.5 * 32767, 40);
    // It ends without a click.
    EXPECT_LT(std::abs(static_cast<int>(s.back())), 200);
}

TEST(SfxmakeRender, SweepsNotesAndRepeatsPlaceTheSound) {
    // A sweep from 500 to 2000 Hz: slow crossings at the start, fast at the end.
    const std::vector<int16_t> sweep = sfxmake::Render(
        One("[sound a.wav]\nlayer = sine\nfreq = 500 2000\nlength = 1\nrelease = 0\n"));
    // The first and last tenth of a second, 2205 samples each. The limits of 1300 and 3400
    // crossings stand for 650 and 1700 Hz, which leaves room for the pitch moving within each
    // window. The description sets no rate, so this also relies on 22050 being the default.
    EXPECT_LT(CrossingRate(sweep, 0, 2205, 22050), 1300);
    EXPECT_GT(CrossingRate(sweep, 19845, 22050, 22050), 3400);

    // Notes A4 then a rest then A5, 0.25 s each.
    const std::vector<int16_t> notes = sfxmake::Render(
        One("[sound a.wav]\nlayer = sine\nnotes = A4 - A5\nstep = 0.25\nlength = 0.25\n"));
    // Three steps of 0.25 s, the rest included, make 16537.5 samples, which llround takes up to
    // 16538.
    ASSERT_EQ(notes.size(), static_cast<size_t>(std::llround(0.75 * 22050)));
    // A step is 5512.5 samples, so the notes start near 0 and 11025 with the rest between them.
    // The windows here and below stay inside their step, clear of the edges where a note starts or
    // ends. A4 is 440 Hz and A5 880 Hz, hence 880 and 1760 crossings.
    EXPECT_NEAR(CrossingRate(notes, 500, 5000, 22050), 880, 20);
    EXPECT_NEAR(CrossingRate(notes, 11500, 16000, 22050), 1760, 30);
    int restLoudest = 0;
    for (size_t i = 5600; i < 10900; ++i)
        restLoudest = std::max(restLoudest, std::abs(static_cast<int>(notes[i])));
    EXPECT_EQ(restLoudest, 0);

    // Three clicks 0.1 s apart make a 0.21 s sound with silence between them.
    const std::vector<int16_t> clicks =
        sfxmake::Render(One("[sound a.wav]\nlayer = noise\nlength = 0.01\nrepeat = 3 0.1\n"));
    // The third click starts at 2 x 0.1 s and lasts 0.01 s. The samples read below lie at 0.05 s,
    // between the first two clicks, and at 0.105 s, in the middle of the second.
    EXPECT_EQ(clicks.size(), static_cast<size_t>(std::llround(0.21 * 22050)));
    EXPECT_EQ(clicks[static_cast<size_t>(0.05 * 22050)], 0);
    EXPECT_NE(clicks[static_cast<size_t>(0.105 * 22050)], 0);
}

TEST(SfxmakeRender, TheSameDescriptionRendersTheSameSamples) {
    const char* described = "[sound a.wav]\necho = 0.05 0.5\nlayer = noise\nlength = 0.2\n"
                            "lowpass = 3000 300\nlayer = saw\nfreq = 200\nbandpass = 800 4\n"
                            "vibrato = 5 0.1\ntremolo = 7 0.5\n";
    // The text is parsed and built anew for each render, so the noise seed must come out the same
    // as well as the samples.
    const std::vector<int16_t> a = sfxmake::Render(One(described));
    const std::vector<int16_t> b = sfxmake::Render(One(described));
    EXPECT_EQ(a, b);
    for (int16_t v : a)
        ASSERT_TRUE(v >= -32767 && v <= 32767);
}

TEST(SfxmakeRender, RepeatsThatGrowLouderStillReachTheirPeak) {
    // The clicks last 2 ms but start 1 ms apart, so neighbours overlap and add up. No peak is
    // given, so the loudest sample is expected at the default of 0.8 of full scale.
    const std::vector<int16_t> s = sfxmake::Render(
        One("[sound a.wav]\nlayer = noise\nlength = 0.002\nrepeat = 1000 0.001 4\n"));
    ASSERT_FALSE(s.empty());
    int loudest = 0;
    for (int16_t v : s)
        loudest = std::max(loudest, std::abs(static_cast<int>(v)));
    EXPECT_NEAR(loudest, 0.8 * 32767, 40);
}

// The program, as the build runs it, in a folder of its own.
class SfxmakeProgram : public ::testing::Test {
  protected:
    // Runs the program through the shell and returns its exit code. Both output streams go to
    // log.txt, which each run overwrites, so Log() tells of the latest run only. The quotes keep
    // paths with spaces in one piece.
    int Run(const std::string& description) {
        WriteFile(dir.File("d.txt"), description);
        const std::string command = "'" + BinDir() + "/sfxmake' '" + dir.File("d.txt") + "' '" +
                                    dir.File("out") + "' > '" + dir.File("log.txt") + "' 2>&1";
        const int status = std::system(command.c_str());
        // std::system gives a wait status, not an exit code. A program ended by a signal becomes
        // -1, which matches neither the 0 nor the 1 the tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Log() { return ReadFile(dir.File("log.txt")); }
    // GoogleTest makes a new fixture for each test, so no test sees the output of another.
    TempDir dir;
};

TEST_F(SfxmakeProgram, WritesCp949NamedWaveFilesOnlyWhenTheyChange) {
    // Descriptions are UTF-8 text.
    const std::string description =
        std::string(reinterpret_cast<const char*>(u8"[sound menu/딸깍.wav]\n")) +
        "layer = sine\nfreq = 800\nlength = 0.1\n";
    ASSERT_EQ(Run(description), 0) << Log();
    EXPECT_NE(Log().find("1 sounds (1 written)"), std::string::npos) << Log();
    // The file name is the CP949 bytes the game opens (the compiler writes this literal so).
    const std::string path = dir.File("out/menu/딸깍.wav");
    std::unique_ptr<ZFile> file(ZOpenFile(path.c_str(), kFileReadBlock));
    ASSERT_NE(file, nullptr);
    ZWaveData wave;
    ASSERT_EQ(ZReadWave(file.get(), wave), kSoundOk);
    EXPECT_EQ(wave.format.samplesPerSec, 22050u);
    // The samples are held as bytes: 0.1 s is 2205 samples of two bytes each.
    EXPECT_EQ(wave.samples.size(), 2205u * 2);
    // Lets go of the file before the program runs again over the same output folder.
    file.reset();
    const auto before = std::filesystem::last_write_time(path);
    ASSERT_EQ(Run(description), 0) << Log();
    EXPECT_NE(Log().find("1 sounds (0 written)"), std::string::npos) << Log();
    // An unchanged time shows that the second run left the file alone, as its log claims, rather
    // than writing the same bytes again.
    EXPECT_EQ(std::filesystem::last_write_time(path), before);
}

TEST_F(SfxmakeProgram, RefusesABadDescriptionAndWritesNothing) {
    EXPECT_EQ(Run("[sound a.wav]\nlayer = sine\n[sound b.wav]\nlayer = kazoo\n"), 1);
    EXPECT_NE(Log().find("d.txt:4: unknown layer kind"), std::string::npos) << Log();
    EXPECT_FALSE(std::filesystem::exists(dir.File("out")));
    // An empty description makes nothing, and says so.
    EXPECT_EQ(Run(""), 0) << Log();
    EXPECT_NE(Log().find("0 sounds"), std::string::npos) << Log();
}

} // namespace
