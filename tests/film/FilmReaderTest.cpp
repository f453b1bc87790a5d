/*
 * Writes films with known colours and sound, reads them back through the film reader, and compares
 * picture times, centre colours and sound length with what went in. ReadAll drains a reader
 * through Next for the tests that only need a summary, while the demo film's test runs its own
 * loop because it measures whole pictures. Streams come from disk, from memory for damaged bytes,
 * and from a mounted pack. Throughout, pictures are read as three bytes per pixel, blue first, in
 * rows Stride bytes apart, and sound as interleaved pairs at kSoundRate.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZDiskFile.h"
#include "foundation/ZFile.h"
#include "foundation/ZRandom.h"
#include "platform/ZFilmReader.h"
#include "tests/film/FilmMaker.h"
#include "tests/software/SoftwareTestUtil.h"
#include "tests/support/TestSupport.h"

using namespace dusk::test;

namespace {

// The size is narrowed to int32_t, so the string must stay below 2 GiB. The caller keeps the
// string alive for as long as the film is read.
std::unique_ptr<ZFile> Bytes(const std::string& bytes) {
    return std::make_unique<ZMemFile>(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// Everything a reader gives until it ends, with a bound far past any test film.
struct ReadOut {
    // Keeps the item that stopped the reading. It also stays End when the bound on calls is
    // reached, so a caller must check calls as well to know that the film really ended.
    ZFilmReader::Item last = ZFilmReader::Item::End;
    std::vector<double> times;
    std::vector<Rgb> centres;
    std::vector<int16_t> sound; // left channel
    int calls = 0;
};

// Pictures and sound may come in any order. Each is added to its own list, and the first item that
// is neither ends the loop without being counted in calls.
ReadOut ReadAll(ZFilmReader& film) {
    ReadOut out;
    for (; out.calls < 100000; ++out.calls) {
        const ZFilmReader::Item item = film.Next();
        if (item == ZFilmReader::Item::Picture) {
            out.times.push_back(film.PictureTime());
            // Rows are stepped by Stride, not by width times 3, because a row may carry padding.
            // In a 64 x 48 film this is row 24, byte 96.
            const uint8_t* p = film.Picture() +
                               static_cast<size_t>(film.Height() / 2) * film.Stride() +
                               (film.Width() / 2) * 3;
            out.centres.push_back(Rgb{p[2], p[1], p[0]});
        } else if (item == ZFilmReader::Item::Sound) {
            for (int32_t i = 0; i < film.SoundFrames(); ++i)
                out.sound.push_back(film.Sound()[2 * i]);
        } else {
            out.last = item;
            break;
        }
    }
    return out;
}

// The tolerance is inclusive and holds for each channel alone: with 12, a red of 188 still matches
// 200, but 187 does not.
bool Near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// A soundRate of 0 stands for a silent film. The name becomes part of the test's name, so it may
// hold only letters, digits and underscores and must differ between cases.
struct FilmCase {
    const char* name;
    int width, height, rate, soundRate, pictures;
};

class FilmRoundTrip : public ::testing::TestWithParam<FilmCase> {};

TEST_P(FilmRoundTrip, PicturesAndSoundComeBackAsWritten) {
    const FilmCase c = GetParam();
    TempDir dir;
    const std::string path = dir.File("film.avi");
    ZFilmWriter::Settings settings;
    settings.width = c.width;
    settings.height = c.height;
    settings.frameRate = c.rate;
    settings.soundRate = c.soundRate;
    // The colour changes halfway, so pictures that are lost or out of order near the change show
    // up as the wrong colour. With 7 pictures, 0 to 2 are red and 3 to 6 are blue.
    const auto colour = [&](int i) {
        return i < c.pictures / 2 ? Rgb{200, 30, 40} : Rgb{20, 60, 210};
    };
    ASSERT_EQ(MakeFilm(path, settings, c.pictures, colour), "");
    std::string reason;
    auto film = ZFilmReader::Open(ZOpenFile(path.c_str(), kFileReadBlock), reason);
    ASSERT_TRUE(film) << reason;
    EXPECT_EQ(film->Width(), c.width);
    EXPECT_EQ(film->Height(), c.height);
    EXPECT_NEAR(film->FrameRate(), c.rate, 1e-6);
    EXPECT_EQ(film->HasSound(), c.soundRate > 0);
    EXPECT_EQ(film->Stride() % 4, 0);

    const ReadOut out = ReadAll(*film);
    EXPECT_EQ(out.last, ZFilmReader::Item::End);
    // This must stop the test on a mismatch, since the loop below indexes times and centres up to
    // c.pictures.
    ASSERT_EQ(static_cast<int>(out.times.size()), c.pictures);
    for (int i = 0; i < c.pictures; ++i) {
        // Times are in seconds from the film's start: at 15 pictures a second, picture 3 is due at
        // 0.2.
        EXPECT_NEAR(out.times[i], double(i) / c.rate, 1e-6) << "picture " << i;
        const Rgb want = colour(i);
        EXPECT_TRUE(Near(out.centres[i], want, 12))
            << "picture " << i << ": " << int(out.centres[i].r) << " " << int(out.centres[i].g)
            << " " << int(out.centres[i].b);
    }
    if (c.soundRate > 0) {
        // The tone comes out at the reader's rate, for the film's length, at its loudness.
        const double seconds = double(c.pictures) / c.rate;
        // Only the left channel was kept, so the list's size is the number of sound frames. Twelve
        // pictures at 15 a second should give 0.8 s, whatever rate the film was written at.
        EXPECT_NEAR(double(out.sound.size()) / ZFilmReader::kSoundRate, seconds, 0.05);
        double sum = 0;
        for (int16_t s : out.sound)
            sum += double(s) * s;
        const double rms = std::sqrt(sum / double(std::max<size_t>(out.sound.size(), 1)));
        // A sine with a peak of 8000 has an RMS of about 5657, so 5357 to 5957 passes. The peak
        // has to agree with the tone that MakeFilm writes.
        EXPECT_NEAR(rms, 8000.0 / std::sqrt(2.0), 300.0);
    } else {
        EXPECT_TRUE(out.sound.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Films, FilmRoundTrip,
    ::testing::Values(FilmCase{"screen_sized_with_sound", 320, 240, 15, 22050, 12},
                      FilmCase{"small_silent", 64, 48, 25, 0, 10},
                      FilmCase{"tile_edges_with_sound", 200, 130, 10, 44100, 7}),
    [](const ::testing::TestParamInfo<FilmCase>& info) { return info.param.name; });

TEST(FilmWriter, RefusesSettingsOutOfRange) {
    TempDir dir;
    const ZFilmWriter::Settings good;
    struct Bad {
        const char* name;
        ZFilmWriter::Settings settings;
    };
    std::vector<Bad> cases;
    // Each case changes one setting of a copy of the defaults, so a refusal can be laid to that
    // setting. The defaults themselves are shown to be accepted further down.
    auto add = [&](const char* name, auto change) {
        ZFilmWriter::Settings s = good;
        change(s);
        cases.push_back({name, s});
    };
    add("odd width", [](auto& s) { s.width = 321; });
    add("tiny", [](auto& s) { s.height = 8; });
    add("no rate", [](auto& s) { s.frameRate = 0; });
    add("quality", [](auto& s) { s.quality = 40; });
    add("sound rate", [](auto& s) { s.soundRate = -1; });
    for (const Bad& b : cases) {
        std::string reason;
        EXPECT_FALSE(ZFilmWriter::Create(dir.File("x.avi"), b.settings, reason)) << b.name;
        EXPECT_FALSE(reason.empty()) << b.name;
    }
    // A writer that is dropped unfinished leaves nothing behind.
    std::string reason;
    {
        // The inner scope destroys the writer before the files are looked for, both under the
        // final name and under the .tmp name.
        auto writer = ZFilmWriter::Create(dir.File("gone.avi"), good, reason);
        ASSERT_TRUE(writer) << reason;
    }
    EXPECT_EQ(ReadFile(dir.File("gone.avi")), "");
    EXPECT_EQ(ReadFile(dir.File("gone.avi.tmp")), "");
}

// A good film to damage.
std::string GoodFilm(const TempDir& dir) {
    ZFilmWriter::Settings settings;
    settings.width = 64;
    settings.height = 48;
    settings.frameRate = 10;
    const std::string path = dir.File("good.avi");
    // EXPECT is used because a fatal ASSERT cannot be used in a function that returns a value. The
    // caller checks the size before it relies on the film.
    EXPECT_EQ(MakeFilm(path, settings, 10, [](int) { return Rgb{90, 90, 90}; }), "");
    return ReadFile(path);
}

std::string Noise(size_t size, uint32_t seed) {
    ZRandom random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random.Next() & 0xFF);
    return bytes;
}

// A WAVE file: a sound, not a film.
std::string Wave() {
    // 4410 samples of two bytes, a tenth of a second of silence in 16-bit mono.
    std::string data(4410 * 2, '\0');
    std::string b = "RIFF";
    // RIFF numbers are stored low byte first, whatever the machine's own order.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b += static_cast<char>(v >> (8 * i));
    };
    auto u16 = [&](uint16_t v) {
        b += static_cast<char>(v);
        b += static_cast<char>(v >> 8);
    };
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36, plus 8820 bytes of data.
    u32(36 + static_cast<uint32_t>(data.size()));
    b += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(44100);
    // Bytes per second: 44100 samples of 2 bytes. It must change along with the rate, the channels
    // or the sample width.
    u32(88200);
    u16(2);
    u16(16);
    b += "data";
    u32(static_cast<uint32_t>(data.size()));
    return b + data;
}

TEST(FilmReader, DamagedOrForeignDataIsRefusedOrEndsWithoutHanging) {
    TempDir dir;
    const std::string good = GoodFilm(dir);
    // Makes sure that the cuts and the zeroed 512 bytes below fall inside the film.
    ASSERT_GT(good.size(), 2000u);
    std::string scrambled = good;
    // Changes every byte in the middle third: x * 31 + 7 never equals x modulo 256, because 30 * x
    // + 7 is odd. A zero, for example, becomes 7.
    for (size_t i = good.size() / 3; i < good.size() * 2 / 3; ++i)
        scrambled[i] = static_cast<char>(scrambled[i] * 31 + 7);
    std::string zeroedHeader = good;
    std::fill_n(zeroedHeader.begin(), 512, '\0');
    struct Case {
        const char* name;
        std::string bytes;
        bool mayOpen; // the library may still find a film in what is left
    };
    const Case cases[] = {
        {"empty", "", false},
        {"text", "this is not a film at all\n", false},
        {"noise", Noise(65536, 7), false},
        {"wave sound", Wave(), false},
        {"zeroed header", zeroedHeader, true}, // the pictures alone may still be found
        {"cut after its header", good.substr(0, 600), true},
        {"cut in half", good.substr(0, good.size() / 2), true},
        {"scrambled middle", scrambled, true},
        {"only a signature", "RIFF\x10\0\0\0AVI LIST", false},
    };
    // Either outcome is accepted where mayOpen is set: a refusal with a reason on one line, or a
    // film whose reading ends within the bound.
    for (const Case& c : cases) {
        std::string reason;
        auto film = ZFilmReader::Open(Bytes(c.bytes), reason);
        if (!film) {
            EXPECT_FALSE(reason.empty()) << c.name;
            EXPECT_EQ(reason.find('\n'), std::string::npos) << c.name;
            continue;
        }
        EXPECT_TRUE(c.mayOpen) << c.name << " opened";
        const ReadOut out = ReadAll(*film);
        EXPECT_LT(out.calls, 100000) << c.name << " did not end";
        EXPECT_NE(out.last, ZFilmReader::Item::Picture) << c.name;
        if (out.last == ZFilmReader::Item::Failed) {
            EXPECT_FALSE(film->Failure().empty()) << c.name;
        }
        // Damage may lose pictures but must not yield more than the ten that were written.
        EXPECT_LE(out.times.size(), 10u) << c.name;
    }
}

// The film the build shoots for the demo: a few seconds of the school growing dark, with sound.
TEST(DemoFilm, IsAShortNightFallWithSound) {
    const std::string path = BinDir() + "/data/film/nightfall.avi";
    std::string reason;
    auto film = ZFilmReader::Open(ZOpenFile(path.c_str(), kFileReadBlock), reason);
    ASSERT_TRUE(film) << path << ": " << reason;
    EXPECT_EQ(film->Width(), 320);
    EXPECT_EQ(film->Height(), 240);
    EXPECT_TRUE(film->HasSound());
    std::vector<double> light;
    double sum = 0;
    int64_t sounds = 0;
    for (int calls = 0; calls < 100000; ++calls) {
        const ZFilmReader::Item item = film->Next();
        if (item == ZFilmReader::Item::Sound) {
            // Sums the left channel's absolute values while sounds counts frames, so their
            // quotient is the mean loudness per frame.
            for (int32_t i = 0; i < film->SoundFrames(); ++i)
                sum += std::abs(film->Sound()[2 * i]);
            sounds += film->SoundFrames();
        }
        if (item != ZFilmReader::Item::Picture) {
            if (item != ZFilmReader::Item::Sound)
                break;
            continue;
        }
        // Mean brightness from 0 to 255 over all three channels. The inner loop stops at width
        // times 3 to keep row padding out of the sum.
        double total = 0;
        for (int y = 0; y < film->Height(); ++y)
            for (int x = 0; x < film->Width() * 3; ++x)
                total += film->Picture()[static_cast<size_t>(y) * film->Stride() + x];
        light.push_back(total / (film->Width() * film->Height() * 3));
        const int index = static_cast<int>(light.size()) - 1;
        // Three pictures are saved for looking at, and nothing is checked on them. They are first
        // turned into 16-bit pixels, packed without row padding, as SavePng is given them here.
        if (index == 6 || index == 16 || index == 26) {
            std::vector<uint16_t> wide(static_cast<size_t>(film->Width()) * film->Height());
            const ZPixelLayout layout;
            for (int y = 0; y < film->Height(); ++y)
                for (int x = 0; x < film->Width(); ++x) {
                    const uint8_t* p =
                        film->Picture() + static_cast<size_t>(y) * film->Stride() + x * 3;
                    wide[static_cast<size_t>(y) * film->Width() + x] =
                        layout.FromRgb(p[2], p[1], p[0]);
                }
            softtest::SavePng(PictureDir() + "/demo_film_" + std::to_string(index) + ".png",
                              wide.data(), film->Width(), film->Height(), layout);
        }
    }
    // Guards the indexing below: n is unsigned, so n - 8 would wrap around for a film of fewer
    // than 8 pictures.
    ASSERT_GE(light.size(), 20u);
    EXPECT_LE(light.size(), 100u) << "a short film";
    // It fades in, grows darker and fades out; something is seen in the middle.
    const size_t n = light.size();
    // Picture 6 stands for the time after the fade in, and n - 8 for the time before the fade out.
    // With 32 pictures, picture 6 must be more than 1.3 times as bright as picture 24, and picture
    // 31 darker than 24.
    EXPECT_LT(light[0], light[6]);
    EXPECT_GT(light[6], light[n - 8] * 1.3);
    EXPECT_LT(light[n - 1], light[n - 8]);
    EXPECT_GT(light[6], 20.0);
    // The sound track lasts the film and is quiet but not silent.
    EXPECT_NEAR(double(sounds) / ZFilmReader::kSoundRate, double(n) / film->FrameRate(), 0.1);
    const double mean = sum / double(std::max<int64_t>(sounds, 1));
    EXPECT_GT(mean, 100.0);
    EXPECT_LT(mean, 4000.0);
}

// A film inside the game's pack, read through the pack's compressed stream (which seeks by
// decoding again from its start) as the game opens it, disk first and then the packs.
TEST(FilmReader, ReadsAFilmFromAPack) {
    TempDir dir;
    // The pack tool, the mount and the open all use relative names, so the working folder must be
    // the temporary one for the whole test.
    ScopedChdir here(dir.Path());
    ZFilmWriter::Settings settings;
    settings.width = 160;
    settings.height = 120;
    settings.frameRate = 10;
    std::filesystem::create_directories(dir.File("stage/data/film"));
    ASSERT_EQ(MakeFilm(dir.File("stage/data/film/packed.avi"), settings, 8,
                       [](int i) {
                           return i < 4 ? Rgb{200, 30, 40} : Rgb{20, 60, 210};
                       }),
              "");
    const std::string command = "'" + BinDir() + "/nopack' create game.nop stage > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::filesystem::remove_all(dir.File("stage"));
    ZMountPack("game.nop");
    std::string reason;
    // The film was only ever written below stage, so no file of this name lies on disk in the
    // working folder and the pack has to supply it.
    auto film = ZFilmReader::Open(ZOpenFile("data/film/packed.avi", kFileReadBlock), reason);
    ASSERT_TRUE(film) << reason;
    const ReadOut out = ReadAll(*film);
    // The reader goes before the packs are unmounted, so that its stream is not left open on a
    // pack that is gone. Both happen before the checks, as a failing ASSERT would return with the
    // pack still mounted for later tests.
    film.reset();
    ZUnmountPacks();
    EXPECT_EQ(out.last, ZFilmReader::Item::End);
    ASSERT_EQ(out.times.size(), 8u);
    EXPECT_TRUE(Near(out.centres[7], Rgb{20, 60, 210}, 12));
    EXPECT_NEAR(double(out.sound.size()) / ZFilmReader::kSoundRate, 0.8, 0.05);
}

// The tests hand ZOpenFile's result straight to Open, so a null stream has to come back as a
// refusal with this exact reason.
TEST(FilmReader, MissingStreamIsRefused) {
    std::string reason;
    EXPECT_FALSE(ZFilmReader::Open(nullptr, reason));
    EXPECT_EQ(reason, "not found");
}

} // namespace
