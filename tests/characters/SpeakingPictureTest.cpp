// A character speaking the demo's line: its jaw moves between two pictures drawn by the software
// rasteriser, and its voice, made at build time, is heard in the mixer's wave-file output.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "characters/ZDialogReader.h"
#include "characters/ZObjNPC.h"
#include "objects/ZObjSoundManager.h"
#include "tests/audio/AudioTestOutput.h"
#include "tests/characters/CharacterPicture.h"
#include "tests/characters/GuardWorld.h"
#include "tests/support/TestSupport.h"
#include "ui/ZObjCaption.h"

namespace dusk::test {
namespace {

// Has a student speak the demo's line and looks for the effect in the finished output: pixels that
// differ between two drawn pictures, and loudness in recorded samples. Each test builds a world,
// names the object that receives the caption or the voice, and adds a student with the dialogue
// file loaded. The receivers are in place before the line is started, since the character reaches
// them through the world by name. World frames then have to run for the mouth, the caption and the
// sound to progress.
std::unique_ptr<ZDialogReader> DemoLines() {
    auto lines = std::make_unique<ZDialogReader>();
    EXPECT_EQ(lines->Load((SourceDir() + "/data/dialog.txt").c_str()), 0);
    return lines;
}

// The position is text, "x y z", appended to the creation arguments. The prototype serves only to
// create the real character and may go when this returns.
ZObjNPC* MakeStudent(ZWorld& world, const char* at) {
    ZObjNPC prototype;
    auto* npc = dynamic_cast<ZObjNPC*>(
        prototype.Create((std::string("*pet data/model/student/student.pet *pos ") + at).c_str()));
    // Covers both a failed creation and an object of another class, as the cast gives null for
    // either.
    if (!npc)
        return nullptr;
    world.AddObject(npc, true);
    world.NameObject(npc, "학생");
    npc->UseDialog(DemoLines());
    return npc;
}

TEST(SpeakingPicture, TheJawMovesWhileTheLineIsSpoken) {
    PictureWorld w;
    ASSERT_NE(w.level, nullptr);
    auto* caption = new Recorder;
    w.world.AddObject(caption, true);
    w.world.NameObject(caption, "자막");
    ZObjNPC* npc = MakeStudent(w.world, "110 0.5 40");
    ASSERT_NE(npc, nullptr);
    ASSERT_NE(npc->Model(), nullptr);
    // The eye stands at x 84 and the student at x 110, so 180 degrees turns the face along -x,
    // back at the eye.
    GuardWorld::Face(npc, 180); // towards the eye
    const float eye[3] = {84, 50, 40};
    for (int i = 0; i < 3; ++i)
        w.world.Frame(1.0f / 60.0f, 0);
    // Drawn before the line starts, as the picture with the mouth closed that the later one is
    // compared with.
    const auto closed = w.Draw(eye, 0, PictureDir() + "/character_speaking_closed.png");
    ASSERT_EQ(npc->Message("대화", "학생1"), 0);
    ASSERT_EQ(caption->lines.size(), 1u);
    EXPECT_NE(caption->lines[0].find("누구 있어요?"), std::string::npos) << caption->lines[0];
    // On to the first wide opening of the mouth.
    for (int i = 0; i < 60 && npc->Mouth() < 0.9f; ++i)
        w.world.Frame(1.0f / 60.0f, 0);
    // The loop above also ends after 60 frames, one second, without an opening; stopping here
    // keeps two closed mouths from being compared.
    ASSERT_GT(npc->Mouth(), 0.9f);
    const auto open = w.Draw(eye, 0, PictureDir() + "/character_speaking_open.png");
    ASSERT_EQ(closed.size(), open.size());
    // The mouth, in the middle of the face, opened: the jaw turned and the open-mouth face.
    int changed = 0, atMouth = 0;
    for (size_t i = 0; i < open.size(); ++i) {
        if (open[i] == closed[i])
            continue;
        ++changed;
        // Pixels are stored row by row, 320 to a row: index 38560 is row 120, column 160, which
        // lies inside the mouth's box of 35 by 30 pixels.
        const int x = static_cast<int>(i % 320), y = static_cast<int>(i / 320);
        atMouth += x >= 145 && x < 180 && y >= 105 && y < 135;
    }
    EXPECT_GT(atMouth, 20) << changed;
}

// Uses the real caption with its font instead of a recorder, so the line's text has to reach the
// picture itself.
TEST(SpeakingPicture, TheCaptionOfTheLineIsOnTheScreen) {
    PictureWorld w;
    ASSERT_NE(w.level, nullptr);
    ZObjCaption prototype;
    auto* caption = prototype.Create("*font data/misc/aa견고딕18.zft");
    ASSERT_NE(caption, nullptr);
    w.world.AddObject(caption, true);
    w.world.NameObject(caption, "자막");
    ZObjNPC* npc = MakeStudent(w.world, "110 0.5 40");
    ASSERT_NE(npc, nullptr);
    GuardWorld::Face(npc, 180);
    const float eye[3] = {60, 40, 40};
    w.world.Frame(1.0f / 60.0f, 0);
    const auto before = w.Draw(eye, 0, PictureDir() + "/character_caption_before.png");
    ASSERT_EQ(npc->Message("대화", "학생1"), 0);
    // One frame between the message and the drawing; both pictures are thus taken right after a
    // frame, from the same eye.
    w.world.Frame(1.0f / 60.0f, 0);
    const auto after = w.Draw(eye, 0, PictureDir() + "/character_caption.png");
    // White letters along the bottom of the picture, where the caption stands.
    int bright = 0, changed = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const size_t i = size_t(y) * 320 + size_t(x);
            if (after[i] == before[i])
                continue;
            ++changed;
            // The pixel is 16 bits, 5 red, 6 green and 5 blue. Green is halved to the same range,
            // so white gives 31 + 31 + 31 = 93, while pure red gives only 31 and stays below the
            // limit of 60.
            const int level = (after[i] >> 11) + ((after[i] >> 5) & 63) / 2 + (after[i] & 31);
            // Only the lowest 45 of the 240 rows count, so changes in the figure higher up do not
            // pass for letters.
            bright += y >= 195 && level > 60;
        }
    EXPECT_GT(bright, 150) << changed;
}

TEST(SpeakingVoice, TheLineIsHeardInTheMixersOutput) {
    AudioTestOutput out;
    ZAudioDevice* device = out.Open();
    ASSERT_NE(device, nullptr) << "the plug-in's audio device";
    {
        // The renderer is declared before the world and so outlives it, which matters because the
        // sound manager is given its address. The block closes before the recording is finished.
        ZRenderer renderer;
        renderer.audio = device;
        ZWorld world;
        auto* manager = new ZObjSoundManager(&renderer);
        world.AddObject(manager, true);
        // The character sends its voice command to the object of this name; under another name the
        // line would stay silent.
        world.NameObject(manager, "사운드");
        ZObjNPC* npc = MakeStudent(world, "0 0 0");
        ASSERT_NE(npc, nullptr);
        ASSERT_EQ(npc->Message("대화", "학생1"), 0);
        EXPECT_TRUE(manager->FindVoice("나음성")) << "the voice file data/sound/voice/학생1.adp";
        // The world is stepped while the output is awaited, so the character and the sound manager
        // keep running as the voice plays.
        ASSERT_TRUE(out.WaitForOutput(1.5, [&] { world.Frame(1.0f / 60.0f, 0); }));
        world.DeleteObject(npc, true);
        world.DeleteObject(manager, true);
        renderer.ReleaseAllTextures();
    }
    const std::vector<int16_t> samples = out.Finish();
    ASSERT_GT(samples.size(), size_t(AudioTestOutput::kRate));
    // Speech is heard somewhere in the first second and a half.
    double loudest = 0;
    // Positions count pairs of samples, hence the halved size. Windows of 4410 pairs follow each
    // other without overlap, and the loudest one is kept, so that pauses in the speech do not pull
    // the result down.
    for (size_t at = 0; at + 4410 < samples.size() / 2; at += 4410)
        loudest = std::max(loudest, Rms(samples, 0, at, 4410));
    // On the 16-bit scale, which reaches 32767, this is about one per cent: well above silence
    // without asking for a certain volume.
    EXPECT_GT(loudest, 300.0);
}

} // namespace
} // namespace dusk::test
