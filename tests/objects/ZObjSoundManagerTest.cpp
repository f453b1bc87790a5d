/*
 * Checks ZObjSoundManager and ZTune against a FakeAudioDevice, whose buffers show what is playing.
 * SoundWorld holds a scratch folder with one wave, a scene using the fake device, a listener view
 * and the manager. Messages start, move and stop voices; DrawOverlay is the per-frame step that
 * starts waiting 3D voices, places them relative to the view and frees those that have ended.
 * ZTune splits its work in a similar way: a message opens the stream and the next Update starts
 * it.
 */
#include <gtest/gtest.h>

#include <string>

#include "objects/ZObjSoundManager.h"
#include "objects/ZTune.h"
#include "render/ZRenderer.h"
#include "render/ZView.h"
#include "tests/audio/FakeAudioDevice.h"
#include "tests/support/TestSupport.h"
#include "world/ZSaveText.h"

namespace dusk::test {
namespace {

// Four bytes, lowest first, as RIFF files store numbers: 44 becomes 2C 00 00 00. The string is
// made at full length, so zero bytes are kept.
std::string U32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    return s;
}

// A short mono 16-bit wave.
std::string Wave() {
    // The RIFF size 44 is 4 for WAVE, 24 for the fmt chunk and 16 for the data chunk. 44100 bytes
    // a second is 22050 samples of 2 bytes, so the 8 data bytes are 4 samples. Strings with zero
    // bytes need their explicit length, or they would end at the first zero.
    return "RIFF" + U32(44) + "WAVEfmt " + U32(16) + std::string("\x01\x00\x01\x00", 4) +
           U32(22050) + U32(44100) + std::string("\x02\x00\x10\x00", 4) + "data" + U32(8) +
           std::string(8, '\x01');
}

// A view whose world-to-view transform follows its camera.
class ListenerView : public ZView {
  public:
    explicit ListenerView(ZRenderer* scene) : ZView(scene) {}
    bool IsPerspective() override { return true; }
    void BeginFrame(int32_t) override {}
    ZVertex** Clip(ZVertex** list, uint32_t, int32_t) override { return list; }
    // The camera's axes are the world's, so a point's view position is simply its world position
    // minus (x, y, z). The transform is recomputed here because BeginFrame is empty in this class.
    void Place(float x, float y, float z) {
        const float r[3] = {1, 0, 0}, u[3] = {0, 1, 0}, f[3] = {0, 0, 1}, p[3] = {x, y, z};
        SetCamera(r, u, f, p);
        ComputeWorldToCamera();
    }
};

struct SoundWorld {
    // The manager is created by its member initialiser, before this body gives the scene its
    // device, so its constructor cannot count on scene.audio.
    SoundWorld() : view(&scene) {
        scene.audio = &device;
        WriteFile(dir.File("door.wav"), Wave());
        door = dir.File("door.wav");
        view.Place(0, 0, 0);
    }
    // Runs before the members are destroyed, so the manager can still give back playing voices
    // while the scene and the device exist.
    ~SoundWorld() { delete manager; }
    int Playing() {
        int n = 0;
        for (auto& [h, b] : device.buffers)
            n += b.playing ? 1 : 0;
        return n;
    }
    // Returns the first playing buffer in the container's order, so it is only unambiguous while
    // one plays; null when none does.
    FakeAudioDevice::Buffer* PlayingBuffer() {
        for (auto& [h, b] : device.buffers)
            if (b.playing)
                return &b;
        return nullptr;
    }
    // Ends the sounds behind the manager's back, as if they had run out. The manager notices at
    // its next DrawOverlay.
    void StopAll() {
        for (auto& [h, b] : device.buffers)
            b.playing = false;
    }
    TempDir dir;
    FakeAudioDevice device;
    ZRenderer scene;
    ListenerView view;
    std::string door;
    ZObjSoundManager* manager = new ZObjSoundManager(&scene);
};

TEST(SoundManager, ALoopingNamedVoiceStartsOnceStopsAndStartsAgain) {
    SoundWorld w;
    // The request is the word loop, the voice's name and the file, split by commas. The name is
    // what makes the second request below a repeat and not a second voice.
    const std::string request = "loop,door," + w.door;
    // The count is static and so not tied to this manager; the test compares with the value before
    // and not with zero.
    const int32_t before = ZObjSoundManager::ActiveVoices();
    w.manager->Message("연주", request.c_str());
    w.manager->Message("연주", request.c_str());
    EXPECT_EQ(w.manager->PlayingCount(), 1u);
    EXPECT_EQ(w.Playing(), 1);
    ASSERT_NE(w.PlayingBuffer(), nullptr);
    EXPECT_TRUE(w.PlayingBuffer()->loop);
    // The overlay flag is on while there are voices to look after and goes off again when the last
    // one stops.
    EXPECT_TRUE(w.manager->Flags() & kFlagOverlay);
    EXPECT_EQ(ZObjSoundManager::ActiveVoices(), before + 1);
    w.manager->Message("연주멈춤", "door");
    EXPECT_EQ(w.manager->PlayingCount(), 0u);
    EXPECT_EQ(w.Playing(), 0);
    EXPECT_EQ(w.manager->FindVoice("door"), nullptr);
    EXPECT_FALSE(w.manager->Flags() & kFlagOverlay);
    EXPECT_EQ(ZObjSoundManager::ActiveVoices(), before);
    w.manager->Message("Play", request.c_str());
    EXPECT_EQ(w.Playing(), 1);
    w.manager->Message("Stop", "door");
    w.manager->Message("연주멈춤", "door"); // not playing: nothing
    EXPECT_EQ(ZObjSoundManager::ActiveVoices(), before);
}

TEST(SoundManager, A3dVoiceWaitsForTheNextFrameAndFollowsTheListener) {
    SoundWorld w;
    // World position first, then the voice's name and file; without loop it plays once.
    const std::string args = "10 0 5 bell," + w.door;
    w.manager->Message("연주3d", args.c_str());
    EXPECT_EQ(w.Playing(), 0);
    w.manager->DrawOverlay(&w.view);
    ASSERT_EQ(w.Playing(), 1);
    FakeAudioDevice::Buffer* b = w.PlayingBuffer();
    EXPECT_FLOAT_EQ(b->at[0], 10.0f);
    EXPECT_FLOAT_EQ(b->at[2], 5.0f);
    EXPECT_FALSE(b->loop);
    w.view.Place(10, 0, 0);
    w.manager->DrawOverlay(&w.view);
    // The bell has not moved, but the listener now stands at x 10: 10 - 10 = 0, and z stays 5.
    EXPECT_FLOAT_EQ(b->at[0], 0.0f);
    EXPECT_FLOAT_EQ(b->at[2], 5.0f);
    w.manager->Message("3dposition", "bell 10 2 0");
    w.manager->DrawOverlay(&w.view);
    // World position (10, 2, 0) seen from (10, 0, 0) is (0, 2, 0).
    EXPECT_FLOAT_EQ(b->at[1], 2.0f);
    EXPECT_FLOAT_EQ(b->at[2], 0.0f);
    EXPECT_EQ(w.Playing(), 1); // moved, not started over
}

TEST(SoundManager, FinishedVoicesAreFreedAndUnknownFilesPlayNothing) {
    SoundWorld w;
    // Without a name the two requests cannot be matched to each other, so both get a voice.
    w.manager->Message("연주", w.door.c_str());
    w.manager->Message("연주", w.door.c_str());
    EXPECT_EQ(w.manager->PlayingCount(), 2u);
    // A pass while both still play must free neither.
    w.manager->DrawOverlay(&w.view);
    EXPECT_EQ(w.manager->PlayingCount(), 2u);
    w.StopAll(); // they ended
    w.manager->DrawOverlay(&w.view);
    EXPECT_EQ(w.manager->PlayingCount(), 0u);
    EXPECT_FALSE(w.manager->Flags() & kFlagOverlay);
    // A missing file, a position that is not a number, too few numbers, an unknown voice and an
    // empty request must all leave no voice behind.
    const std::string missing = w.dir.File("none.wav");
    w.manager->Message("연주", missing.c_str());
    w.manager->Message("연주3d", ("nan 0 0 " + w.door).c_str());
    w.manager->Message("연주3d", "1 2");
    w.manager->Message("3dposition", "nobody 1 2 3");
    w.manager->Message("연주", "");
    EXPECT_EQ(w.manager->PlayingCount(), 0u);
    // Left playing at destruction: given back to the cache.
    w.manager->Message("연주", ("loop,hum," + w.door).c_str());
    EXPECT_EQ(w.manager->PlayingCount(), 1u);
}

TEST(SoundManager, SavesItsCreateLine) {
    ZObjSoundManager prototype;
    ZObjBase* made = prototype.Create("");
    char buffer[128];
    ZSaveText out(buffer, sizeof buffer);
    made->Save(out, "사운드");
    EXPECT_STREQ(out.Text(), "Create ZObjSoundManager \"\" as 사운드\n");
    // Writes into the same buffer again, so the first text has to be checked before this point.
    ZSaveText plain(buffer, sizeof buffer);
    made->Save(plain, nullptr);
    EXPECT_STREQ(plain.Text(), "Create ZObjSoundManager \"\"\n");
    // The object was never added to a world, so the test deletes it.
    delete made;
}

TEST(Tune, SavesNoNameAndNoRestartForNobodyAndKeepsNoStreamForAMissingFile) {
    SoundWorld w;
    ZTune tune(&w.scene);
    char buffer[256];
    ZSaveText out(buffer, sizeof buffer);
    tune.Save(out, "음악");
    EXPECT_STREQ(out.Text(), "Create ZTune \"\" as 음악\n");
    ZSaveText plain(buffer, sizeof buffer);
    tune.Save(plain, nullptr);
    EXPECT_STREQ(plain.Text(), "Create ZTune \"\"\n");
    tune.Message("연주", w.dir.File("none.adp").c_str());
    EXPECT_EQ(tune.Stream(), nullptr);
    // The failed file's name is not kept, so a save would have no restart to write.
    EXPECT_STREQ(tune.File(), "");
    tune.Message("다른말", "x");
    tune.Update(0.1f);
    EXPECT_EQ(tune.Stream(), nullptr);
}

// The 2000 code bytes hold 4000 samples at four bits each, half a second at 8000 a second.
TEST(Tune, PlaysItsStreamOnTheNextUpdateAndSavesItsRestart) {
    SoundWorld w;
    // Engine ADPCM: bits, rate, channels, sample count, then the codes.
    WriteFile(w.dir.File("music.adp"),
              U32(16) + U32(8000) + U32(1) + U32(4000) + std::string(2000, '\x37'));
    // Lets the request use a bare file name, so the saved restart line can be compared with a
    // fixed text.
    ScopedChdir inside(w.dir.Path());
    ZTune tune(&w.scene);
    tune.Message("연주", "music.adp");
    ASSERT_NE(tune.Stream(), nullptr);
    // The message only opens the stream and sets the flags; no buffer plays until Update.
    EXPECT_TRUE(tune.StartPending());
    EXPECT_EQ(tune.Flags() & 0x40002, 0x40002);
    EXPECT_EQ(w.Playing(), 0);
    tune.Update(0.1f);
    EXPECT_FALSE(tune.StartPending());
    EXPECT_EQ(w.Playing(), 1);
    char buffer[256];
    ZSaveText out(buffer, sizeof buffer);
    tune.Save(out, "음악");
    EXPECT_STREQ(out.Text(), "Create ZTune \"\" as 음악\nMessage 음악 \"연주 music.adp\"\n");
    ZSaveText plain(buffer, sizeof buffer);
    tune.Save(plain, nullptr);
    EXPECT_STREQ(plain.Text(), "Create ZTune \"\"\n");
    // A new request replaces the stream; a failing one leaves none.
    tune.Message("Play", "missing.adp");
    EXPECT_EQ(tune.Stream(), nullptr);
    EXPECT_EQ(w.Playing(), 0);
}

} // namespace
} // namespace dusk::test
