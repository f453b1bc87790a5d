#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/ZGameScene.h"
#include "app/ZGameState.h"
#include "foundation/ZFile.h"
#include "objects/ZObjMovie.h"
#include "platform/ZFilmReader.h"
#include "plugin/software/ZSoftwareDevice.h"
#include "render/ZCurrentRenderer.h"
#include "render/ZRenderer.h"
#include "render/ZView.h"
#include "tests/audio/AudioTestOutput.h"
#include "tests/film/FilmMaker.h"
#include "tests/software/SoftwareTestUtil.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/TextObjectsFixture.h"
#include "world/ZCommands.h"
#include "world/ZSaveText.h"

using namespace dusk::test;

namespace {

constexpr int kScreenW = 640, kScreenH = 480;
constexpr Rgb kRed{220, 30, 30}, kBlue{30, 40, 220};

// The game's own picture in these tests: the whole screen green.
class Backdrop : public ZObjBase {
  public:
    ZObjBase* Create(const char*) override { return new Backdrop(); }
    void OnAttach() override { SetFlags(kFlagOverlay, 1); }
    // The start script's FilmOver sends "켜기" here: how often the film's end was heard.
    int32_t Message(const char* verb, const char*) override {
        ends += std::strcmp(verb, "켜기") == 0;
        return 0;
    }
    int ends = 0;
    void DrawOverlay(ZView* view) override {
        ZVertex corners[4] = {};
        ZVertex* list[5] = {&corners[0], &corners[1], &corners[2], &corners[3], nullptr};
        const float x[4] = {0, kScreenW, kScreenW, 0}, y[4] = {0, 0, kScreenH, kScreenH};
        for (int i = 0; i < 4; ++i) {
            corners[i].sx = x[i];
            corners[i].sy = y[i];
            corners[i].rhw = 1.0f;
            corners[i].colour = 0xFF00C000u;
        }
        view->DrawPolygon(list, ZClip::Inside, ZDraw::Depth(ZDraw::DepthAlways));
    }
};

// A game scene drawing through the software rasteriser, with fake keys and mouse and, for the
// sound test, the plug-in's audio device writing to a wave file.
class FilmScene : public ::testing::Test {
  protected:
    static constexpr const char* kKeyset =
        "2\nEscape {key keystate 27} \nClick {mouse button 0} \n";
    // The start script leaves the game on Escape, as the demo's does; FilmOver is the function
    // a film made with "*end _duskhall.FilmOver" runs when it is over.
    static constexpr const char* kScript =
        "$ScriptFolder = \"data/script/\";\nScriptMain() { }\nProcess() {\n  if "
        "(GetKeyStatus(\"Escape\") == 1) {\n"
        "    SendMessage(\"main\", \"exit\", \"\");\n  }\n}\n"
        "FilmOver() {\n  SendMessage(\"막\", \"켜기\", \"\");\n}\n";

    void SetUp() override {
        ASSERT_TRUE(WriteFile(dir.File("data/script/_duskhall.scp"), kScript));
        ASSERT_TRUE(WriteFile(dir.File("data/misc/keyset.txt"), kKeyset));
        chdir = std::make_unique<ScopedChdir>(dir.Path());
        renderer.video = &device;
    }

    void Start(const char* movieArgs = "") {
        ZSetCurrentRenderer(&renderer);
        ZActionMap& map = ZTheActionMap();
        map.SetDevices(&input, &input);
        map.LoadActionMap("data/misc/keyset.txt");
        while (map.Depth() > 0)
            map.PopInputOwner();
        scene = std::make_unique<ZGameScene>(&renderer);
        scene->Message("게임시작", "시작");
        Step();
        scene->RegisterClass(new Backdrop(), "Backdrop");
        RunCommands(scene.get(), (std::string("create Backdrop \"\" as 막\ncreate ZObjMovie \"") +
                                  movieArgs + "\" as 영화")
                                     .c_str());
        Step();
        movie = dynamic_cast<ZObjMovie*>(scene->FindObject("영화"));
        backdrop = dynamic_cast<Backdrop*>(scene->FindObject("막"));
        ASSERT_NE(movie, nullptr);
        ASSERT_NE(backdrop, nullptr);
    }

    void TearDown() override {
        scene.reset();
        ZTheActionMap().SetDevices(nullptr, nullptr);
        ZTheActionMap().LoadActionMap("");
        ZSetCurrentRenderer(nullptr);
        renderer.video = nullptr;
        renderer.audio = nullptr;
        chdir.reset();
    }

    // One update and the frame drawn after it, as the main loop does them.
    void Step(float dt = 1.0f / 60.0f) {
        scene->Update(dt);
        scene->Draw();
    }

    std::string Film(const char* name, int pictures = 10, int soundRate = 22050) {
        ZFilmWriter::Settings settings;
        settings.frameRate = 10;
        settings.soundRate = soundRate;
        const std::string path = dir.File(name);
        EXPECT_EQ(MakeFilm(path, settings, pictures,
                           [pictures](int i) { return i < pictures / 2 ? kRed : kBlue; }),
                  "");
        return name;
    }

    uint16_t Pixel(int x, int y) { return device.Pixels()[y * kScreenW + x]; }
    // Screen pixels that differ from one value.
    int Differing(uint16_t value) {
        const uint16_t* p = device.Pixels();
        int n = 0;
        for (int i = 0; i < kScreenW * kScreenH; ++i)
            n += p[i] != value;
        return n;
    }
    uint16_t Green() { return device.Layout().FromRgb(0, 0xC0, 0); }
    // The colour the reader decodes for a picture of the film, as the screen holds it.
    uint16_t Decoded(const std::string& name, int index) {
        std::string reason;
        auto film = ZFilmReader::Open(ZOpenFile(name.c_str(), kFileReadBlock), reason);
        EXPECT_TRUE(film) << reason;
        for (int i = 0; film && i < 100000;) {
            const ZFilmReader::Item item = film->Next();
            if (item == ZFilmReader::Item::Picture && i++ == index) {
                const uint8_t* p =
                    film->Picture() + (film->Height() / 2) * film->Stride() + film->Width() / 2 * 3;
                return device.Layout().FromRgb(p[2], p[1], p[0]);
            }
            if (item == ZFilmReader::Item::End || item == ZFilmReader::Item::Failed)
                break;
        }
        return 0;
    }
    void Save(const char* name) {
        softtest::SavePng(PictureDir() + "/" + name, device.Pixels(), kScreenW, kScreenH,
                          device.Layout());
    }
    // Updates until the film stops; how many it took (a bound: never more than the limit).
    int RunToEnd(int limit) {
        int n = 0;
        for (; n < limit && movie->Playing(); ++n)
            Step();
        return n;
    }

    TempDir dir;
    std::unique_ptr<ScopedChdir> chdir;
    ZSoftwareDevice device{kScreenW, kScreenH, ZPixelLayout(), 1};
    FakeVideoDevice fake; // a recording device, for the tests that look at the calls
    ZRenderer renderer;
    FakeInput input;
    std::unique_ptr<ZGameScene> scene;
    ZObjMovie* movie = nullptr;
    Backdrop* backdrop = nullptr;
};

TEST_F(FilmScene, PlaysToItsEndThenTheGameFramesReturn) {
    const std::string name = Film("night.avi");
    Start();
    EXPECT_EQ(Differing(Green()), 0) << "the game's own frame before the film";
    const int texturesBefore = device.Textures().Count();

    scene->SendMessage("영화", "재생", name.c_str());
    ASSERT_TRUE(movie->Playing());
    EXPECT_EQ(ZTheGame().moviePlaying, static_cast<int32_t>(movie->ObjectId()));
    // 320 x 240 pictures in 128-pixel tiles: three across, two down.
    EXPECT_EQ(movie->TileCount(), 6);
    Step();
    Save("film_first_picture.png");
    // The film's picture covers the whole screen, scaled twice, and nothing of the game shows.
    EXPECT_EQ(Differing(Decoded(name, 0)), 0);

    while (movie->Playing() && movie->Clock() < 0.75f)
        Step();
    Save("film_later_picture.png");
    EXPECT_EQ(Differing(Decoded(name, 7)), 0);
    EXPECT_EQ(movie->PicturesShown(), 8);

    EXPECT_LT(RunToEnd(60), 60);
    // Ten pictures at ten a second: one second, give or take an update.
    EXPECT_NEAR(movie->Clock(), 1.0f, 1.0f / 60.0f + 1e-4f);
    EXPECT_EQ(ZTheGame().moviePlaying, 0);
    EXPECT_EQ(device.Textures().Count(), texturesBefore);
    Step();
    Save("film_after.png");
    EXPECT_EQ(Differing(Green()), 0) << "the game's own frame after the film";
}

// A picture that does not fill whole tiles nor the screen's shape: its quarters in four colours,
// shown 3.2 times as large between black bars above and below.
TEST_F(FilmScene, PicturesKeepTheirPlaceAndProportions) {
    ZFilmWriter::Settings settings;
    settings.width = 200;
    settings.height = 130;
    settings.frameRate = 10;
    settings.soundRate = 0;
    const Rgb quarter[4] = {{230, 20, 20}, {20, 20, 230}, {20, 220, 20}, {230, 230, 230}};
    ASSERT_EQ(MakeFilm(dir.File("quarters.avi"), settings, 3,
                       [&](int, int x, int y) { return quarter[(y >= 65) * 2 + (x >= 100)]; }),
              "");
    Start();
    scene->SendMessage("영화", "재생", "quarters.avi");
    EXPECT_EQ(movie->TileCount(), 2 * 2);
    Step();
    Save("film_quarters.png");
    const ZPixelLayout& layout = device.Layout();
    // Bars of 32 rows above and below the 640 x 416 picture (the rasteriser takes the edge
    // row below a polygon as its own).
    for (int x : {0, 320, 639}) {
        EXPECT_EQ(Pixel(x, 0), 0);
        EXPECT_EQ(Pixel(x, 31), 0);
        EXPECT_EQ(Pixel(x, 449), 0);
        EXPECT_EQ(Pixel(x, 479), 0);
    }
    struct Probe {
        int x, y, quarter;
    };
    const Probe probes[] = {{10, 40, 0},  {300, 220, 0}, {340, 40, 1},  {630, 220, 1},
                            {10, 260, 2}, {300, 440, 2}, {340, 260, 3}, {630, 440, 3},
                            {100, 33, 0}, {500, 446, 3}};
    for (const Probe& p : probes) {
        const uint16_t got = Pixel(p.x, p.y);
        const Rgb want = quarter[p.quarter];
        for (auto [channel, value] :
             {std::pair{ZPixelLayout::Red, want.r}, std::pair{ZPixelLayout::Green, want.g},
              std::pair{ZPixelLayout::Blue, want.b}})
            EXPECT_NEAR(layout.Wide(got, channel), value, 16)
                << "at " << p.x << ", " << p.y << " channel " << channel;
    }
}

// What the video device is asked: the overlay command before the film takes the screen, one
// 24-bit 128 x 128 texture a tile, uploaded for each new picture, drawn as one polygon a tile
// covering the screen, every frame ended; the tiles given back at the end.
TEST_F(FilmScene, TheVideoDeviceIsToldBeforeTheFilmAndGetsItsTexturesBack) {
    renderer.video = &fake;
    const std::string name = Film("night.avi", 4);
    Start();
    fake.commands.clear();
    scene->SendMessage("영화", "재생", name.c_str());
    ASSERT_TRUE(movie->Playing());
    ASSERT_EQ(fake.commands.size(), 1u);
    EXPECT_EQ(fake.commands[0], ZVideoCommand::BeforeOverlay);
    ASSERT_EQ(fake.created.size(), 6u);
    for (const FakeVideoDevice::Texture& t : fake.created) {
        EXPECT_EQ(t.header.width, ZObjMovie::kTile);
        EXPECT_EQ(t.header.height, ZObjMovie::kTile);
        EXPECT_EQ(t.header.bitCount, 24);
    }
    EXPECT_EQ(fake.uploads.size(), 6u) << "the first picture, before the first frame";
    fake.polygons.clear();
    const int ended = fake.endFrames;
    Step();
    EXPECT_EQ(fake.endFrames, ended + 1);
    ASSERT_EQ(fake.polygons.size(), 6u) << "the film's tiles and nothing of the game";
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    for (const FakeVideoDevice::Polygon& p : fake.polygons)
        for (const ZVertex& v : p.vertices) {
            left = std::min(left, v.sx), right = std::max(right, v.sx);
            top = std::min(top, v.sy), bottom = std::max(bottom, v.sy);
        }
    EXPECT_EQ(left, 0.0f);
    EXPECT_EQ(top, 0.0f);
    EXPECT_EQ(right, 640.0f);
    EXPECT_EQ(bottom, 480.0f);
    RunToEnd(60);
    EXPECT_EQ(fake.uploads.size(), 4u * 6u);
    EXPECT_EQ(fake.released.size(), 6u);
}

struct SkipCase {
    const char* name;
    int key, button;
};

class FilmSkip : public FilmScene, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(FilmSkip, EndsTheFilmAndNothingElse) {
    const SkipCase c = GetParam();
    const std::string name = Film("night.avi", 30);
    Start();
    scene->SendMessage("영화", "재생", name.c_str());
    for (int i = 0; i < 10; ++i)
        Step();
    ASSERT_TRUE(movie->Playing());
    if (c.key)
        input.keys[c.key] = 1;
    else
        input.buttons[c.button] = 1;
    Step();
    EXPECT_FALSE(movie->Playing());
    EXPECT_EQ(ZTheGame().moviePlaying, 0);
    EXPECT_EQ(Differing(Green()), 0);
    // The key that skipped the film is not the game's too: the start script's Escape would end
    // the game.
    for (int i = 0; i < 3; ++i)
        Step();
    input.keys[c.key] = 0;
    input.buttons[c.button] = 0;
    Step();
    EXPECT_EQ(scene->next, scene.get());
    // The film can be played again.
    scene->SendMessage("영화", "재생", name.c_str());
    Step();
    EXPECT_TRUE(movie->Playing());
}

INSTANTIATE_TEST_SUITE_P(Inputs, FilmSkip,
                         ::testing::Values(SkipCase{"Escape", 27, 0}, SkipCase{"Click", 0, 0}),
                         [](const ::testing::TestParamInfo<SkipCase>& info) {
                             return info.param.name;
                         });

TEST_F(FilmScene, AFileThatIsNotAFilmEndsAtOnceWithOneLine) {
    const std::string good = ReadFile(dir.File(Film("good.avi", 10)));
    ASSERT_TRUE(WriteFile(dir.File("noise.avi"), std::string(4096, '\x5A')));
    ASSERT_TRUE(WriteFile(dir.File("short.avi"), good.substr(0, 400)));
    ASSERT_TRUE(WriteFile(dir.File("half.avi"), good.substr(0, good.size() / 2)));
    ASSERT_TRUE(WriteFile(dir.File("empty.avi"), ""));
    Start();
    struct Case {
        const char* file;
        int updates; // at most, before the game's frames are back
    };
    const Case cases[] = {{"missing.avi", 0}, {"noise.avi", 0}, {"empty.avi", 0},
                          {"short.avi", 2},   {"half.avi", 60}, {"data/misc/keyset.txt", 0}};
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        scene->SendMessage("영화", "재생", c.file);
        const int n = RunToEnd(1000);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_LE(n, c.updates) << c.file;
        EXPECT_FALSE(movie->Playing()) << c.file;
        EXPECT_EQ(ZTheGame().moviePlaying, 0) << c.file;
        Step();
        EXPECT_EQ(Differing(Green()), 0) << c.file;
        if (c.updates == 0) {
            EXPECT_NE(err.find(std::string("duskhall: ") + c.file + ": "), std::string::npos)
                << c.file << ": " << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        }
    }
}

TEST_F(FilmScene, SavesItselfButNotItsPlaying) {
    const std::string name = Film("night.avi");
    Start("*end _duskhall.FilmOver");
    scene->SendMessage("영화", "재생", name.c_str());
    char buffer[128];
    ZSaveText text(buffer, sizeof buffer);
    movie->Save(text, "영화");
    EXPECT_EQ(std::string(text.Text(), text.Length()),
              "Create ZObjMovie \"*end _duskhall.FilmOver\" as 영화\n");
}

// The script hears once, in the update after, that the film is over: when it ends, when it is
// skipped and when it cannot be played; not when the script itself stopped it.
TEST_F(FilmScene, RunsItsEndFunctionOnceTheFilmIsOver) {
    const std::string name = Film("night.avi", 4, 0);
    ASSERT_TRUE(WriteFile(dir.File("noise.avi"), std::string(2048, '\x33')));
    Start("*end _duskhall.FilmOver");
    struct Case {
        const char* how;
        const char* file;
        int heard;
    };
    const Case cases[] = {{"ends", "night.avi", 1},
                          {"skipped", "night.avi", 1},
                          {"not a film", "noise.avi", 1},
                          {"stopped by the script", "night.avi", 0}};
    for (const Case& c : cases) {
        backdrop->ends = 0;
        testing::internal::CaptureStderr();
        scene->SendMessage("영화", "재생", c.file);
        EXPECT_EQ(backdrop->ends, 0) << c.how << ": not from inside the message";
        if (std::strcmp(c.how, "skipped") == 0) {
            input.keys[27] = 1;
            Step();
            input.keys[27] = 0;
        } else if (std::strcmp(c.how, "stopped by the script") == 0) {
            Step();
            scene->SendMessage("영화", "정지", "");
        }
        RunToEnd(100);
        for (int i = 0; i < 5; ++i)
            Step();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(backdrop->ends, c.heard) << c.how;
    }
}

TEST_F(FilmScene, ItsSoundIsHeard) {
    AudioTestOutput output;
    ZAudioDevice* audio = output.Open();
    if (!audio)
        GTEST_SKIP() << "no audio device in " << BinDir();
    renderer.audio = audio;
    const std::string name = Film("tone.avi", 10, 22050);
    Start();
    struct stat st {};
    const std::string wave = ProcessWavePath();
    auto heard = [&] {
        return stat(wave.c_str(), &st) == 0
                   ? double(st.st_size) / AudioTestOutput::kFrameBytes / AudioTestOutput::kRate
                   : 0.0;
    };
    const double start = heard();
    scene->SendMessage("영화", "재생", name.c_str());
    // The updates follow the mixer's output, so the film's clock keeps the pace of its sound.
    ASSERT_TRUE(WaitUntil([&] {
        while (movie->Playing() && movie->Clock() < heard() - start)
            Step();
        return heard() - start > 1.6;
    }));
    EXPECT_FALSE(movie->Playing());
    const std::vector<int16_t> samples = output.Finish();
    const size_t frames = samples.size() / 2;
    ASSERT_GT(frames, size_t(AudioTestOutput::kRate));
    // The loudest tenth of a second holds the tone at its loudness; its zero crossings give
    // 440 Hz. After the film nothing more is heard.
    const size_t window = AudioTestOutput::kRate / 10;
    double loudest = 0;
    size_t at = 0;
    for (size_t f = 0; f + window <= frames; f += window / 2) {
        const double rms = Rms(samples, 0, f, window);
        if (rms > loudest) {
            loudest = rms;
            at = f;
        }
    }
    EXPECT_NEAR(loudest, 8000.0 / std::sqrt(2.0), 1200.0);
    int crossings = 0;
    for (size_t f = at + 1; f < at + window; ++f)
        crossings += (samples[2 * f] >= 0) != (samples[2 * (f - 1)] >= 0);
    EXPECT_NEAR(crossings, 88, 4);
    EXPECT_LT(Rms(samples, 0, frames - window, window), 50.0);
}

} // namespace
