// The demo heard through the audio device of the plug-in, with the mixer writing what it plays
// to a WAVE file: the player's steps on the demo's floors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <vector>

#include "app/ZGameScene.h"
#include "characters/ZObjPlayer.h"
#include "devices/ZInputDevice.h"
#include "devices/ZVideoDevice.h"
#include "objects/ZObjSoundManager.h"
#include "objects/ZObjWallClock.h"
#include "objects/ZTune.h"
#include "render/ZCurrentRenderer.h"
#include "render/ZRenderer.h"
#include "tests/audio/AudioTestOutput.h"
#include "ui/ZActionMap.h"
#include "world/ZWorld.h"

namespace dusk::test {
namespace {

constexpr int32_t kKeyForward = 87; // "Forward" in data/misc/keyset.txt
constexpr int32_t kQueryKey = 2;
constexpr float kStep = 1.0f / 60.0f;

class HeldKeys : public ZInputDevice {
  public:
    int32_t Query(int32_t kind, int32_t index) override {
        return kind == kQueryKey && index == kKeyForward ? forward : 0;
    }
    int32_t forward = 0;
};

class StillMouse : public ZInputDevice {
  public:
    int32_t Query(int32_t, int32_t) override { return 0; }
};

// A screen of the game's size that shows nothing.
class BlankVideo : public ZVideoDevice {
  public:
    int32_t GetWidth() override { return 640; }
    int32_t GetHeight() override { return 480; }
};

// Bursts of sound in the left channel: 10 ms windows above a level, at least 150 ms apart.
// Returns the frame each burst starts at.
std::vector<size_t> Bursts(const std::vector<int16_t>& stereo) {
    constexpr size_t kWindow = AudioTestOutput::kRate / 100;
    constexpr size_t kGap = AudioTestOutput::kRate * 15 / 100;
    std::vector<size_t> out;
    const size_t frames = stereo.size() / 2;
    for (size_t f = 0; f + kWindow <= frames; f += kWindow)
        if (Rms(stereo, 0, f, kWindow) > 300.0 && (out.empty() || f - out.back() >= kGap))
            out.push_back(f);
    return out;
}

class DemoFootsteps : public ::testing::Test {
  protected:
    void SetUp() override {
        ZAudioDevice* audio = out.Open();
        ASSERT_NE(audio, nullptr) << "the plug-in's audio device did not open";
        renderer = std::make_unique<ZRenderer>();
        renderer->audio = audio;
        renderer->video = &video;
        ZSetCurrentRenderer(renderer.get());
        ZTheActionMap().SetDevices(&keys, &mouse);
        ZGameSceneSettings newGame;
        newGame.newGame = true; // past the film and the title
        scene = std::make_unique<ZGameScene>(renderer.get(), newGame);
        ASSERT_EQ(ZTheActionMap().LoadActionMap("data/misc/keyset.txt"), 0);
        scene->Update(kStep);
        scene->Update(kStep);
        player = dynamic_cast<ZObjPlayer*>(scene->FindObject("유저"));
        ASSERT_NE(player, nullptr);
        // The clock's ticks would be heard everywhere.
        Remove("괘종시계");
    }
    void Remove(const char* name) {
        ZObjBase* o = scene->FindObject(name);
        ASSERT_NE(o, nullptr) << name;
        scene->DeleteObject(o, true);
    }
    void TearDown() override {
        Stop();
        ZTheActionMap().SetDevices(nullptr, nullptr);
        ZTheActionMap().LoadActionMap("");
    }
    // The game's order: the scene, then the render scene with its sounds, then the device.
    void Stop() {
        scene.reset();
        ZSetCurrentRenderer(nullptr);
        renderer.reset();
    }
    // How far the mixer has written, in frames.
    static size_t OutputFrame() {
        struct stat st;
        if (stat(ProcessWavePath().c_str(), &st) != 0 || st.st_size < 44)
            return 0;
        return (static_cast<size_t>(st.st_size) - 44) / AudioTestOutput::kFrameBytes;
    }
    std::vector<int16_t> Heard() {
        Stop();
        return out.Finish();
    }
    // Updates and draws at the pace the mixer plays, so that sounds fall where they would.
    void Play(double seconds) {
        const int updates = static_cast<int>(seconds / kStep);
        for (int i = 0; i < updates; ++i) {
            scene->Update(kStep);
            scene->Draw();
            ASSERT_TRUE(out.WaitForOutput(kStep)) << "the mixer stopped writing";
        }
    }

    AudioTestOutput out;
    BlankVideo video;
    std::unique_ptr<ZRenderer> renderer;
    HeldKeys keys;
    StillMouse mouse;
    std::unique_ptr<ZGameScene> scene;
    ZObjPlayer* player = nullptr;
};

TEST_F(DemoFootsteps, WalkingIsHeardStepByStepAndStandingIsNot) {
    // Only the player's steps are to be heard: not the music, the guard's or the student's, nor
    // the phone's messages.
    Remove("음악");
    for (const char* other : {"수위", "학생", "핸드폰"})
        if (ZObjBase* o = scene->FindObject(other))
            scene->DeleteObject(o, true);
    Play(1.0); // the player lands on the corridor floor (a step) and stands
    const size_t standing = OutputFrame();
    Play(1.0);
    const size_t walking = OutputFrame();
    const float start = player->PhysicalPosition()[0];
    keys.forward = 1;
    Play(2.0);
    keys.forward = 0;
    const size_t stopped = OutputFrame();
    Play(0.5);
    EXPECT_GT(player->PhysicalPosition()[0] - start, 60.0f) << "the player did not walk";
    const std::vector<int16_t> heard = Heard();
    ASSERT_GE(heard.size() / 2, stopped);
    std::vector<double> quiet, steps;
    for (size_t b : Bursts(heard)) {
        const double at = static_cast<double>(b) / AudioTestOutput::kRate;
        if (b >= standing && b < walking)
            quiet.push_back(at);
        else if (b >= walking)
            steps.push_back(at);
    }
    EXPECT_TRUE(quiet.empty()) << "heard at " << quiet.front() << " s while standing";
    // Two steps a second of game time; the game runs at most as fast as the mixer plays, so
    // steps are at least about half a second apart in what is heard. The last one finishes the
    // stride once the key is let go.
    ASSERT_GE(steps.size(), 3u);
    EXPECT_LE(steps.size(), 6u);
    for (size_t i = 1; i < steps.size(); ++i)
        EXPECT_GT(steps[i] - steps[i - 1], 0.4) << "between steps " << i - 1 << " and " << i;
}

TEST(DemoStart, MakesTheSoundManagerBeforeTheLevelAndAClockAndATune) {
    ZGameSceneSettings newGame;
    newGame.newGame = true; // past the film and the title
    ZGameScene scene(nullptr, newGame);
    scene.Update(kStep);
    scene.Update(kStep);
    auto* sound = dynamic_cast<ZObjSoundManager*>(scene.FindObject("사운드"));
    ZObjBase* level = scene.FindObject("배경");
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(level, nullptr);
    // The world numbers its objects in the order they are made.
    EXPECT_LT(sound->ObjectId(), level->ObjectId());
    auto* clock = dynamic_cast<ZObjWallClock*>(scene.FindObject("괘종시계"));
    ASSERT_NE(clock, nullptr);
    EXPECT_NE(clock->Model(), nullptr);
    EXPECT_EQ(clock->Type(), ZObjWallClock::kChiming);
    EXPECT_NE(dynamic_cast<ZTune*>(scene.FindObject("음악")), nullptr);
}

TEST_F(DemoFootsteps, TheTunePlaysQuietly) {
    auto* tune = dynamic_cast<ZTune*>(scene->FindObject("음악"));
    ASSERT_NE(tune, nullptr);
    EXPECT_STREQ(tune->File(), "data/sound/music/night.adp");
    Play(2.5); // past the chords' slow rise
    const size_t from = OutputFrame();
    Play(1.0);
    const size_t to = OutputFrame();
    const std::vector<int16_t> heard = Heard();
    ASSERT_GT(to, from + AudioTestOutput::kRate / 2);
    const double level = Rms(heard, 0, from, to - from);
    EXPECT_GT(level, 100.0) << "the tune is not playing";
    EXPECT_LT(level, 3500.0) << "the tune is not quiet"; // about a tenth of full scale or less
}

TEST_F(DemoFootsteps, TheCorridorAndTheClassroomsAreDifferentFloors) {
    Play(0.2);
    struct Case {
        float at[3];
        const char* floor;
    };
    const Case cases[] = {{{48, 10, 40}, "콘크리트"},    // the corridor's tiles
                          {{160, 10, 200}, "삐걱바닥"},  // classroom A's boards
                          {{480, 10, 200}, "삐걱바닥"}}; // classroom B's boards
    for (const Case& c : cases) {
        const int32_t area = scene->AreaAt(c.at);
        ASSERT_GE(area, 0) << c.floor;
        EXPECT_STREQ(ZFloorWord(scene->AreaMaterial(area)), c.floor) << c.at[0] << " " << c.at[2];
    }
}

} // namespace
} // namespace dusk::test
