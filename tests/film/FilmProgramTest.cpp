#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZFile.h"
#include "objects/ZObjMovie.h"
#include "platform/ZFilmReader.h"
#include "render/ZBitmap.h"
#include "render/ZImageDecoders.h"
#include "tests/audio/AudioTestOutput.h"
#include "tests/support/TestSupport.h"

using namespace dusk::test;

namespace {

// The built game with its demo data, in a folder of its own, on the software device: the
// start script plays the demo's film first and the school follows.
class FilmProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        for (const char* name : {"libgrelmark.so", "duskhall.nop", "data"})
            fs::create_symlink(BinDir() + "/" + name, dir.File(name));
    }

    int RunGame(const std::string& arguments) {
        const std::string command = "cd '" + dir.Path() + "' && DUSK_REGISTRY='" +
                                    dir.File("registry.ini") + "' ALSOFT_DRIVERS=null '" +
                                    BinDir() + "/duskhall' " + arguments + " > '" +
                                    dir.File("out.txt") + "' 2> '" + dir.File("err.txt") + "'";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::unique_ptr<ZBitmap> Shot(int n) {
        char name[32];
        std::snprintf(name, sizeof name, "capture/dusk%03d.bmp", n);
        const std::string bytes = ReadFile(dir.File(name));
        return std::unique_ptr<ZBitmap>(
            ZDecodeBmp(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    }

    TempDir dir;
};

// Picture `index` of the demo's film as the reader decodes it.
std::vector<uint8_t> FilmPicture(int index, int& width, int& height, int& stride) {
    std::string reason;
    const std::string path = BinDir() + "/data/film/nightfall.avi";
    auto film = ZFilmReader::Open(ZOpenFile(path.c_str(), kFileReadBlock), reason);
    if (!film)
        return {};
    for (int i = 0, calls = 0; calls < 100000; ++calls) {
        const ZFilmReader::Item item = film->Next();
        if (item == ZFilmReader::Item::Picture && i++ == index) {
            width = film->Width();
            height = film->Height();
            stride = film->Stride();
            return std::vector<uint8_t>(film->Picture(), film->Picture() + stride * height);
        }
        if (item != ZFilmReader::Item::Picture && item != ZFilmReader::Item::Sound)
            break;
    }
    return {};
}

// Update 30 shows the film's sixth picture: half a second of ten pictures a second.
constexpr int kPicture = 5;

TEST_F(FilmProgram, TheFilmPlaysFirstAndThenTheSchoolIsShown) {
    // Update 30 is half a second into the film (its sixth picture); by update 1260 the 3.2 s
    // film has long ended and the title's menu has come after its logos.
    ASSERT_EQ(RunGame("--video SoftwareRenderer --mode WindowMode --unpaced --frames 1260 "
                      "--shot 30,1260"),
              0)
        << ReadFile(dir.File("err.txt"));
    EXPECT_EQ(ReadFile(dir.File("err.txt")), "");
    auto film = Shot(0), school = Shot(1);
    ASSERT_TRUE(film && school);
    int w = 0, h = 0, stride = 0;
    const std::vector<uint8_t> picture = FilmPicture(kPicture, w, h, stride);
    ASSERT_EQ(w, 320);
    // The software window device draws at half the window's size, in the corner of its
    // screenshots: there the film's picture stands as decoded, within the 16-bit colours. The
    // rasteriser puts a polygon's texels one pixel right of and below its vertices, so screen
    // pixel (x, y) shows film pixel (x - 1, y - 1), across the tiles' edges too.
    int far = 0, schoolNear = 0;
    for (int y = 1; y < h; ++y)
        for (int x = 1; x < w; ++x) {
            const uint8_t* want =
                picture.data() + static_cast<size_t>(y - 1) * stride + (x - 1) * 3;
            const uint8_t* got = film->Row(y) + x * 3;
            const uint8_t* later = school->Row(y) + x * 3;
            int worst = 0, apart = 0;
            for (int c = 0; c < 3; ++c) {
                worst = std::max(worst, std::abs(want[c] - got[c]));
                apart = std::max(apart, std::abs(want[c] - later[c]));
            }
            far += worst > 10;
            schoolNear += apart <= 10;
        }
    EXPECT_EQ(far, 0) << "pixels of the film's frame unlike the film";
    for (const char* name : {"dusk000.bmp", "dusk001.bmp"})
        std::filesystem::copy_file(dir.File(std::string("capture/") + name),
                                   PictureDir() + "/film_program_" + name,
                                   std::filesystem::copy_options::overwrite_existing);
    // The game's own frame afterwards is another picture, and not an empty one.
    EXPECT_LT(schoolNear, w * h / 4);
    int lit = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x)
            lit += school->Row(y)[x] > 16;
    EXPECT_GT(lit, w * h / 4);
}

// The first GL video device the plug-in lists, as the device lister prints it; empty when there
// is none.
std::string GlDevice(const TempDir& dir) {
    const std::string out = dir.File("devices.txt");
    const std::string command =
        "cd '" + BinDir() +
        "' && ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 ./devlist > '" + out + "' 2> '" +
        out + ".err'";
    if (std::system(command.c_str()) != 0)
        return {};
    const std::string text = ReadFile(out);
    for (size_t at = text.find("video "); at != std::string::npos;
         at = text.find("video ", at + 1)) {
        const size_t open = text.find('"', at), close = text.find('"', open + 1);
        if (open == std::string::npos || close == std::string::npos)
            break;
        const std::string name = text.substr(open + 1, close - open - 1);
        if (name != "SoftwareRenderer")
            return name;
    }
    return {};
}

TEST_F(FilmProgram, AGlDeviceShowsTheFilmToo) {
    const std::string gl = GlDevice(dir);
    if (gl.empty())
        GTEST_SKIP() << "no GL video device in " << BinDir() << ": "
                     << ReadFile(dir.File("devices.txt.err"));
    ASSERT_EQ(RunGame("--video '" + gl + "' --mode WindowMode --frames 300 --shot 30,300"), 0)
        << ReadFile(dir.File("err.txt"));
    auto film = Shot(0), school = Shot(1);
    ASSERT_TRUE(film && school);
    int w = 0, h = 0, stride = 0;
    const std::vector<uint8_t> picture = FilmPicture(kPicture, w, h, stride);
    ASSERT_EQ(w, 320);
    // The whole window shows the film twice as large, filtered: each film pixel against the
    // screen pixel in the middle of its 2 x 2 block, within a tolerance.
    // The film pixels beside the pieces' edges (every 126 pixels) are held to the same, so
    // that no seam shows.
    int near = 0, schoolNear = 0, edge = 0, edgeNear = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* want = picture.data() + static_cast<size_t>(y) * stride + x * 3;
            const uint8_t* got = film->Row(2 * y + 1) + (2 * x + 1) * 3;
            const bool atEdge = x % ZObjMovie::kTileStep == 0 || y % ZObjMovie::kTileStep == 0 ||
                                x % ZObjMovie::kTileStep == ZObjMovie::kTileStep - 1 ||
                                y % ZObjMovie::kTileStep == ZObjMovie::kTileStep - 1;
            const uint8_t* later = school->Row(2 * y + 1) + (2 * x + 1) * 3;
            int worst = 0, apart = 0;
            for (int c = 0; c < 3; ++c) {
                worst = std::max(worst, std::abs(want[c] - got[c]));
                apart = std::max(apart, std::abs(want[c] - later[c]));
            }
            near += worst <= 40;
            schoolNear += apart <= 40;
            edge += atEdge;
            edgeNear += atEdge && worst <= 40;
        }
    EXPECT_GT(near, w * h * 95 / 100);
    EXPECT_GT(edgeNear, edge * 95 / 100);
    EXPECT_LT(schoolNear, w * h / 2);
    std::filesystem::copy_file(dir.File("capture/dusk000.bmp"), PictureDir() + "/film_gl.bmp",
                               std::filesystem::copy_options::overwrite_existing);
}

// The film's sound, heard through the game's own audio device: the mixer writes what it plays
// to a wave file, in real time, as the game runs its updates.
TEST_F(FilmProgram, TheFilmsSoundIsHeard) {
    const std::string wave = dir.File("heard.wav");
    ASSERT_TRUE(WriteFile(dir.File("alsoft.conf"),
                          "[general]\ndrivers = wave\nfrequency = 44100\nchannels = stereo\n"
                          "sample-type = int16\nhrtf = false\n[wave]\nfile = " +
                              wave + "\n"));
    const std::string command = "cd '" + dir.Path() + "' && DUSK_REGISTRY='" +
                                dir.File("registry.ini") + "' ALSOFT_CONF='" +
                                dir.File("alsoft.conf") + "' '" + BinDir() +
                                "/duskhall' --video SoftwareRenderer --mode WindowMode --frames 300"
                                " > /dev/null 2> '" +
                                dir.File("err.txt") + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(dir.File("err.txt"));
    const std::string bytes = ReadFile(wave);
    std::vector<int16_t> samples;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
            const size_t n = std::min<size_t>(size, bytes.size() - at - 8) / 2;
            samples.resize(n);
            std::memcpy(samples.data(), bytes.data() + at + 8, n * 2);
            break;
        }
        at += 8 + size;
    }
    constexpr size_t kRate = 44100, kWindow = kRate / 5;
    ASSERT_GT(samples.size() / 2, 4 * kRate) << "the game ran for five seconds";
    // The film's quiet chord is heard from shortly after the start (when the first update
    // starts the film, half a second of fading in) without a break for two seconds. (After it
    // the school plays its own music; the film object's tests hear the chord stop.)
    const size_t frames = samples.size() / 2;
    size_t start = 0;
    while (start + kWindow <= frames && Rms(samples, 0, start, kWindow) < 300.0)
        start += kWindow / 4;
    EXPECT_LT(start, 2 * kRate) << "the film's sound was not heard at its start";
    double during = 1e9;
    for (size_t f = start; f + kWindow <= start + 2 * kRate && f + kWindow <= frames; f += kWindow)
        during = std::min(during, Rms(samples, 0, f, kWindow));
    EXPECT_GT(during, 300.0) << "the sound broke off";
}

} // namespace
