// The demo walked by a recording: the recording is made here from a table of what the player
// does, written to a file and read back as the game reads it, and played update by update, back
// to back, through the same input path the game uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/ZGameScene.h"
#include "app/ZInputRecorder.h"
#include "app/ZRecording.h"
#include "app/ZStateLog.h"
#include "characters/ZObjPlayer.h"
#include "devices/ZVideoDevice.h"
#include "foundation/ZFile.h"
#include "objects/ZObjSchool.h"
#include "objects/ZObjStaticBody.h"
#include "platform/ZDataPaths.h"
#include "render/ZCurrentRenderer.h"
#include "render/ZRenderer.h"
#include "tests/audio/AudioTestOutput.h"
#include "tests/content/RgbPicture.h"
#include "tests/game/WalkRecording.h"
#include "tests/support/TestSupport.h"
#include "ui/ZActionMap.h"

namespace dusk::test {
namespace {

constexpr float kStep = 1.0f / 60.0f;

// A video device that draws nothing, so that the scene's draws mark what is visible.
class BlindVideo : public ZVideoDevice {
  public:
    int32_t GetWidth() override { return 640; }
    int32_t GetHeight() override { return 480; }
};

// The game scene over the demo data the build made, in a folder of its own (saves go there).
class ReplayWalk : public ::testing::Test {
  protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        for (const char* name : {"data", "duskhall.nop"})
            fs::create_symlink(BinDir() + "/" + name, dir.File(name));
        chdir = std::make_unique<ScopedChdir>(dir.Path());
        ZUseDataPaths(ZDataPaths::InFolder("."));
    }
    void TearDown() override {
        scene.reset();
        input.reset();
        ZSetCurrentRenderer(nullptr);
        if (renderer)
            renderer->video = nullptr;
        ZTheActionMap().SetDevices(nullptr, nullptr);
        ZTheActionMap().SetIme(nullptr);
        ZTheActionMap().LoadActionMap("");
        chdir.reset();
    }

    // Writes the recording as the game would and reads it back as --replay does.
    void Load(const ZRecording& made) {
        const std::string path = dir.File("walk.rec");
        const std::vector<uint8_t> bytes = ZEncodeRecording(made);
        ASSERT_TRUE(WriteFile(path, std::string(bytes.begin(), bytes.end())));
        std::string reason;
        ASSERT_TRUE(ZLoadRecording(path.c_str(), ZBuildIdentity(), recording, reason)) << reason;
    }

    // A new game fed by the recording, as the program sets it up.
    void Start(ZStateLog* log = nullptr) {
        scene.reset();
        ZGameSceneSettings settings;
        settings.newGame = true; // as the game runs with --new-game
        input = ReplayInput(recording, settings);
        settings.stateLog = log;
        renderer->video = &video;
        ZSetCurrentRenderer(renderer.get());
        scene = std::make_unique<ZGameScene>(renderer.get(), settings);
        ASSERT_EQ(ZTheActionMap().LoadActionMap("data/misc/keyset.txt"), 0);
    }

    // One update as the main loop of a recorded game runs it: the input, the scene, the draw.
    void Step() {
        input->Update(0);
        scene->Update(kStep);
        scene->Draw();
    }
    void StepTo(int32_t update) {
        while (input->Updates() < update)
            Step();
    }

    ZObjPlayer* Player() { return dynamic_cast<ZObjPlayer*>(scene->FindObject("유저")); }
    ZObjStaticBody* Door() { return dynamic_cast<ZObjStaticBody*>(scene->FindObject("문")); }

    TempDir dir;
    std::unique_ptr<ScopedChdir> chdir;
    BlindVideo video;
    std::unique_ptr<ZRenderer> renderer = std::make_unique<ZRenderer>();
    ZRecording recording;
    std::unique_ptr<ZInputRecorder> input;
    std::unique_ptr<ZGameScene> scene;
};

// Collects the requests to the sound manager: named "사운드" after the start script's own, it
// takes its name.
class SoundSpy : public ZObjBase {
  public:
    int32_t Message(const char* verb, const char* args) override {
        heard.push_back(std::string(verb) + "|" + (args ? args : ""));
        return 0;
    }
    std::vector<std::string> heard;
};

// The open space of the demo map around the walk, in the engine's axes (x, height, z): the
// corridor, the first classroom's door and the classroom.
struct Box2 {
    float x0, z0, x1, z1;
};
const Box2 kOpen[] = {{0, 0, 640, 80}, {200, 80, 240, 96}, {32, 96, 288, 320}};

bool InOpen(float x, float z) {
    for (const Box2& b : kOpen)
        if (x >= b.x0 && x <= b.x1 && z >= b.z0 && z <= b.z1)
            return true;
    return false;
}

// The player's column (radius 8) stands clear of every wall: its rim, sampled all round, lies
// in open space.
bool ColumnClear(const float* p) {
    constexpr float kRim = 7.9f;
    for (int i = 0; i < 16; ++i) {
        const float a = static_cast<float>(i) * 3.14159265f / 8.0f;
        if (!InOpen(p[0] + kRim * std::cos(a), p[2] + kRim * std::sin(a)))
            return false;
    }
    return true;
}

// Short traces from the player's middle in the six directions: none starts inside solid.
bool TracesLeaveFreely(ZWorld& world, ZObjBase* player, const float* p) {
    const float at[3] = {p[0], p[1] + 16.0f, p[2]};
    const float moves[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const auto& m : moves) {
        ZHitPlane plane{};
        ZObjBase* hit = player;
        if (!(world.Trace(at, m, &plane, &hit, 0.0f, player) > 0.0f))
            return false;
    }
    return true;
}

// Whether a body of the player's size gets through the doorway from the corridor.
float DoorwayFraction(ZGameScene& scene, ZObjBase* mover) {
    const float from[3] = {220.0f, 24.0f, 60.0f};
    const float move[3] = {0.0f, 0.0f, 60.0f};
    ZHitPlane plane{};
    ZObjBase* hit = mover;
    return scene.Trace(from, move, &plane, &hit, 8.0f, mover);
}

bool Heard(const SoundSpy& spy, const std::string& line) {
    return std::find(spy.heard.begin(), spy.heard.end(), line) != spy.heard.end();
}

TEST_F(ReplayWalk, TheRecordedWalkTakesTheKeyOpensTheDoorAndEntersTheClassroom) {
    Load(MakeRecording(Walk(), 7));
    Start();
    auto* spy = new SoundSpy;
    scene->AddObject(spy, true);
    scene->NameObject(spy, "사운드");
    ZObjPlayer* player = Player();
    ASSERT_NE(player, nullptr);
    ASSERT_NE(Door(), nullptr);
    float lowestEye = 1e9f;
    bool keyTaken = false, doorOpened = false;
    for (size_t i = 0; i < recording.updates.size(); ++i) {
        const int32_t update = static_cast<int32_t>(i) + 1;
        if (update == StartOf("open it"))
            EXPECT_LT(DoorwayFraction(*scene, player), 0.5f) << "the closed door blocks";
        Step();
        const float* p = player->PhysicalPosition();
        ASSERT_TRUE(ColumnClear(p)) << "update " << update << " at " << p[0] << " " << p[2];
        ASSERT_TRUE(TracesLeaveFreely(*scene, player, p)) << "update " << update;
        if (update > 60)
            ASSERT_NEAR(p[1], 8.05f, 0.15f) << "on the floor at update " << update;
        lowestEye = std::min(lowestEye, player->EyeHeight());
        if (!keyTaken && !player->Items().empty()) {
            keyTaken = true;
            EXPECT_EQ(update, StartOf("pick it up") + 1);
            EXPECT_EQ(player->Items(), std::vector<std::string>{"열쇠"});
            EXPECT_TRUE(Heard(*spy, "연주|data/sound/아이템획득.wav"));
        }
        if (!doorOpened && std::string(Door()->MotionName()) == "열기") {
            doorOpened = true;
            EXPECT_EQ(update, StartOf("open it") + 1);
            EXPECT_TRUE(Heard(*spy, "연주3d|220 30 88 data/sound/문열기.wav"));
        }
    }
    EXPECT_TRUE(keyTaken);
    EXPECT_TRUE(doorOpened);
    EXPECT_EQ(scene->FindObject("열쇠"), nullptr) << "the key's click script removed it";
    EXPECT_STREQ(Door()->MotionName(), "열림") << "the opening went on into standing open";
    EXPECT_EQ(DoorwayFraction(*scene, player), 1.0f) << "the open door leaves the way free";
    const float* p = player->PhysicalPosition();
    EXPECT_GT(p[2], 150.0f) << "inside the classroom";
    EXPECT_GT(p[0], 40.0f);
    EXPECT_LT(p[0], 280.0f);
    EXPECT_LE(lowestEye, ZObjPlayer::kCrouchEye + 0.01f) << "crouching lowers the eye";
    EXPECT_FLOAT_EQ(player->EyeHeight(), ZObjPlayer::kStandEye) << "and standing raises it";
}

TEST_F(ReplayWalk, ASaveInTheMiddleAndALoadRestoreThePlayerItsItemsAndTheDoor) {
    Load(MakeRecording(Walk(), 7));
    Start();
    const int32_t saveAt = StartOf("into the room") + 60;
    StepTo(saveAt);
    ZObjPlayer* player = Player();
    ASSERT_EQ(player->Items().size(), 1u);
    const std::vector<float> saved(player->PhysicalPosition(), player->PhysicalPosition() + 3);
    ASSERT_GT(saved[2], 70.0f);
    ASSERT_TRUE(scene->SaveScene(3));
    StepTo(saveAt + 100);
    ASSERT_GT(Player()->PhysicalPosition()[2], saved[2] + 20.0f) << "walked on";

    // The console takes the input over the player; a load hands it back to the loaded player.
    scene->SendMessage("콘솔", "turn", "on");
    Step();
    ASSERT_EQ(Player()->InputContext(), nullptr) << "the console has the input";
    ASSERT_GE(ZTheActionMap().Depth(), 2);
    ASSERT_TRUE(scene->LoadScene(3));
    Step(); // the old objects go, the loaded ones come
    player = Player();
    ASSERT_NE(player, nullptr);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(player->PhysicalPosition()[k], saved[k], k == 1 ? 0.2f : 0.8f) << "axis " << k;
    EXPECT_EQ(player->Items(), std::vector<std::string>{"열쇠"});
    EXPECT_EQ(scene->FindObject("열쇠"), nullptr) << "the key stays taken";
    ASSERT_NE(Door(), nullptr);
    EXPECT_STREQ(Door()->MotionName(), "열림");
    EXPECT_EQ(DoorwayFraction(*scene, player), 1.0f) << "the door is open after the load";
    EXPECT_NE(player->InputContext(), nullptr) << "the loaded player has the input";
    EXPECT_EQ(ZTheActionMap().TopOwner(), player);
    const float before = player->PhysicalPosition()[2];
    StepTo(StartOf("crouch"));
    EXPECT_GT(Player()->PhysicalPosition()[2], before + 10.0f) << "and walks on with it";
}

TEST_F(ReplayWalk, TwoReplaysGiveTheSameStateLogAndAChangeIsNamedByItsUpdate) {
    auto play = [&](const ZRecording& r, const std::string& name) {
        Load(r);
        ZStateLog log;
        std::string reason;
        EXPECT_TRUE(log.Open(dir.File(name).c_str(), reason)) << reason;
        Start(&log);
        StepTo(static_cast<int32_t>(recording.updates.size()));
        scene.reset();
        EXPECT_TRUE(log.Close());
        return ReadFile(dir.File(name));
    };
    const ZRecording made = MakeRecording(Walk(), 7);
    const std::string first = play(made, "first.txt");
    const std::string second = play(made, "second.txt");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), static_cast<long>(made.updates.size()));
    EXPECT_EQ(ZFirstDifferentUpdate(first, second), -1) << "the replays differ";

    // The same walk with the view turned a little in one update.
    const int32_t changedAt = StartOf("to the door") + 20;
    ZRecording turned = made;
    turned.updates[static_cast<size_t>(changedAt - 1)].mouseX = 5;
    EXPECT_EQ(ZFirstDifferentUpdate(first, play(turned, "turned.txt")), changedAt);
    // Another seed gives the generator other numbers from the start.
    ZRecording reseeded = made;
    reseeded.seed = 8;
    EXPECT_EQ(ZFirstDifferentUpdate(first, play(reseeded, "reseeded.txt")), 1);
}

// The key's sound, played by the sound manager through the audio device into the mixer's wave
// file output: quiet before the key is taken, heard after.
TEST_F(ReplayWalk, TakingTheKeyIsHeard) {
    const char* kItemSound = "data/sound/아이템획득.wav";
    AudioTestOutput audio;
    ZAudioDevice* device = audio.Open();
    ASSERT_NE(device, nullptr) << "the plug-in's audio device";
    renderer->audio = device;
    Load(MakeRecording(Walk(), 7));
    Start();
    if (!ZOpenFile(kItemSound, 4096)) {
        renderer->audio = nullptr;
        GTEST_SKIP() << kItemSound << " is not in the build's data";
    }
    // The school's other sounds (the music, the clock's ticks) are stopped, so that what is
    // heard around the key is the walk and the key.
    for (const char* other : {"음악", "괘종시계"})
        if (ZObjBase* object = scene->FindObject(other))
            scene->DeleteObject(object, true);
    const int32_t pickUp = StartOf("pick it up") + 1;
    StepTo(pickUp - 1);
    auto written = [] {
        return static_cast<size_t>(std::filesystem::file_size(ProcessWavePath()));
    };
    // The game waits until the walk's last footsteps have died away, so that what follows is the
    // key's.
    ASSERT_TRUE(audio.WaitForOutput(1.5));
    const size_t before = written();
    Step();
    ASSERT_EQ(Player()->Items().size(), 1u);
    ASSERT_TRUE(audio.WaitForOutput(0.5, [&] {
        if (input->Updates() < StartOf("look up") + 1)
            Step();
    }));
    // The sounds the render scene holds go before the device that made them.
    scene.reset();
    ZSetCurrentRenderer(nullptr);
    renderer.reset();
    const std::vector<int16_t> samples = audio.Finish();
    constexpr size_t kHeader = 44;
    const size_t at = (before > kHeader ? before - kHeader : 0) / AudioTestOutput::kFrameBytes;
    const size_t window = AudioTestOutput::kRate / 5;
    ASSERT_GT(samples.size() / 2, at + 2 * window) << "the output reaches past the key";
    const double quiet = Rms(samples, 0, at > window ? at - window : 0, window);
    const double heard = std::max(Rms(samples, 0, at, 2 * window), Rms(samples, 1, at, 2 * window));
    EXPECT_LT(quiet, 30.0) << "before the key";
    EXPECT_GT(heard, 300.0) << "the key's sound";
}

// A 24- or 32-bit bottom-up BMP as the game's screenshots are written.
bool ReadBmp(const std::string& path, RgbPicture& picture) {
    const std::string b = ReadFile(path);
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M')
        return false;
    uint32_t offset = 0;
    int32_t w = 0, h = 0;
    uint16_t bits = 0;
    std::memcpy(&offset, b.data() + 10, 4);
    std::memcpy(&w, b.data() + 18, 4);
    std::memcpy(&h, b.data() + 22, 4);
    std::memcpy(&bits, b.data() + 28, 2);
    const size_t bytes = bits / 8;
    if (w <= 0 || h == 0 || (bytes != 3 && bytes != 4))
        return false;
    const size_t rows = static_cast<size_t>(h < 0 ? -h : h);
    const size_t stride = (static_cast<size_t>(w) * bytes + 3) & ~size_t{3};
    if (offset + stride * rows > b.size())
        return false;
    picture = RgbPicture(w, static_cast<int>(rows));
    for (size_t y = 0; y < rows; ++y) {
        const size_t from = offset + (h > 0 ? rows - 1 - y : y) * stride;
        for (int x = 0; x < w; ++x) {
            const auto* px = reinterpret_cast<const uint8_t*>(b.data() + from + x * bytes);
            uint8_t* out = picture.At(x, static_cast<int>(y));
            out[0] = px[2];
            out[1] = px[1];
            out[2] = px[0];
        }
    }
    return true;
}

void SavePicture(const RgbPicture& picture, const std::string& name) {
    SaveRgbPng(PictureDir() + "/" + name, picture);
}

// The built game plays the recording update for update as the scene here does: the state logs
// agree line for line, so what the tests above saw is what the game's replay shows.
TEST_F(ReplayWalk, TheGameProgramPlaysTheWalkAsTheTestsDo) {
    // Pictures on the way: down the corridor, and in the classroom facing its blackboard.
    const int32_t kCorridorShot = StartOf("to the door") + 30;
    const int32_t kClassroomShot = StartOf("crouch");
    const ZRecording made = MakeRecording(Walk(), 11);
    Load(made);
    ZStateLog log;
    std::string reason;
    ASSERT_TRUE(log.Open(dir.File("here.txt").c_str(), reason)) << reason;
    Start(&log);
    StepTo(static_cast<int32_t>(recording.updates.size()));
    scene.reset();
    ASSERT_TRUE(log.Close());

    std::filesystem::create_symlink(BinDir() + "/libgrelmark.so", dir.File("libgrelmark.so"));
    const std::string command = "cd '" + dir.Path() + "' && DUSK_REGISTRY='" +
                                dir.File("registry.ini") + "' ALSOFT_DRIVERS=null timeout 120 '" +
                                BinDir() +
                                "/duskhall' --video SoftwareRenderer --mode WindowMode --new-game "
                                "--unpaced --replay walk.rec "
                                "--state-log game.txt --shot " +
                                std::to_string(kCorridorShot) + "," +
                                std::to_string(kClassroomShot) + " > out.txt 2> err.txt";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(dir.File("err.txt"));
    const std::string here = ReadFile(dir.File("here.txt"));
    const std::string game = ReadFile(dir.File("game.txt"));
    ASSERT_FALSE(here.empty());
    EXPECT_EQ(ZFirstDifferentUpdate(here, game), -1);

    // The blackboard's green is seen in the classroom only.
    int32_t green[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        RgbPicture picture(0, 0);
        const std::string shot = dir.File("capture/dusk00" + std::to_string(i) + ".bmp");
        ASSERT_TRUE(ReadBmp(shot, picture)) << shot;
        ASSERT_EQ(picture.width, 640);
        ASSERT_EQ(picture.height, 480);
        SavePicture(picture, i == 0 ? "replay_corridor.png" : "replay_classroom.png");
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const uint8_t* p = picture.At(x, y);
                green[i] += p[1] > p[0] + 12 && p[1] > p[2] + 4 && p[1] > 24;
            }
    }
    EXPECT_LT(green[0], 50) << "no blackboard in the corridor";
    EXPECT_GT(green[1], 5000) << "the classroom's blackboard";
}

} // namespace
} // namespace dusk::test
