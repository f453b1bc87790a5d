// The demo's sounds the build makes: every sound file the game's objects, menus and scripts ask
// for is there under the name they ask for, and reads as a WAVE file (or, for the tune, as the
// engine's ADPCM stream).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "audio/ZSoundFiles.h"
#include "body/ZObjBody.h"
#include "foundation/ZFile.h"
#include "platform/ZCodePage.h"
#include "tests/support/TestSupport.h"

using namespace dusk::test;

namespace {

// The file as the game names it ("data/sound/..."), read from the build's data folder.
std::unique_ptr<ZFile> OpenBuilt(const std::string& gameName) {
    return std::unique_ptr<ZFile>(ZOpenFile((BinDir() + "/" + gameName).c_str(), kFileReadBlock));
}

// A sound effect that the game can play: a WAVE file with at least a few milliseconds of
// 16-bit samples that are not all silent.
void ExpectEffect(const std::string& gameName) {
    std::unique_ptr<ZFile> file = OpenBuilt(gameName);
    ASSERT_NE(file, nullptr) << gameName << " is missing";
    ZWaveData wave;
    ASSERT_EQ(ZReadWave(file.get(), wave), kSoundOk) << gameName;
    EXPECT_EQ(wave.format.bitsPerSample, 16) << gameName;
    EXPECT_EQ(wave.format.channels, 1) << gameName;
    ASSERT_GE(wave.samples.size(), wave.format.samplesPerSec / 100 * 2) << gameName;
    int32_t loudest = 0;
    for (size_t i = 0; i + 1 < wave.samples.size(); i += 2) {
        int16_t s;
        std::memcpy(&s, wave.samples.data() + i, 2);
        loudest = std::max(loudest, std::abs(static_cast<int32_t>(s)));
    }
    EXPECT_GT(loudest, 3000) << gameName << " is nearly silent";
}

std::string Cp949(const std::string& utf8) {
    char out[512];
    ZUtf8ToCp949(utf8.c_str(), out, sizeof out);
    return out;
}

// The lines of a demo description that follow a mark, up to the first of the given ends.
std::vector<std::string> Marked(const std::string& file, const std::string& mark,
                                const std::string& ends) {
    std::ifstream in(SourceDir() + "/data/" + file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    std::vector<std::string> out;
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
        at += mark.size();
        const size_t end = text.find_first_of(ends, at);
        out.push_back(text.substr(at, end - at));
    }
    return out;
}

TEST(DemoSounds, EveryNamedEffectIsMade) {
    // Written as the game's own code writes them (CP949 by the compiler).
    static const char* const kEffects[] = {
        // The player: items, being hit.
        "data/sound/아이템획득.wav", "data/sound/아이템사용.wav", "data/sound/주인공심장소리.wav",
        "data/sound/나무_맞기.wav",
        // The door's click script, the phone.
        "data/sound/문열기.wav", "data/sound/문닫기.wav", "data/sound/핸드폰_메시지도착음.wav",
        // The wall clocks.
        "data/sound/괘종시계_t1.wav", "data/sound/괘종시계_t2.wav", "data/sound/괘종시계_s1.wav",
        "data/sound/괘종시계_s2.wav", "data/sound/괘종시계_s3.wav", "data/sound/벽시계틱1초.wav",
        // The guard.
        "data/sound/enemy/수위_음(누구냐).wav", "data/sound/enemy/수위_음(놓쳤다제길).wav",
        "data/sound/enemy/수위_웃음1.wav", "data/sound/enemy/수위_웃음2.wav",
        // The menus by number, the bag and the diary.
        "data/sound/menu/가야금 뜯기.wav", "data/sound/menu/메뉴exi2.wav",
        "data/sound/menu/가야금 훑기1.wav", "data/sound/menu/가야금 훑기2.wav",
        "data/sound/menu/가야금 훑기3.wav", "data/sound/menu/이펙트_딸깍1.wav",
        "data/sound/menu/이펙트_딸깍2.wav", "data/sound/menu/인벤토리_지퍼소리.wav",
        "data/sound/menu/다이어리_열기.wav", "data/sound/menu/다이어리_페이지넘기기.wav"};
    for (const char* name : kEffects)
        ExpectEffect(name);
}

TEST(DemoSounds, EveryFloorAndShoeHasItsSteps) {
    // The player's steps are not placed ("남운동"); the figures' steps are, and name "남" and
    // the shoe word their model sets.
    std::set<std::string> shoes = {"남운동"};
    for (const char* model : {"model/guard.txt", "model/student.txt"})
        for (const std::string& shoe : Marked(model, "set shoe = ", "\r\n"))
            shoes.insert("남" + Cp949(shoe));
    ASSERT_EQ(shoes.size(), 3u);
    int checked = 0;
    for (int32_t material = 0; material < 7; ++material)
        for (const std::string& shoe : shoes)
            for (const char* gait : {"걷", "달"})
                for (const char* foot : {"L", "R"}) {
                    ExpectEffect(std::string("data/sound/walk/") + ZFloorWord(material) + "_" +
                                 shoe + "_" + gait + foot + ".wav");
                    ++checked;
                }
    EXPECT_EQ(checked, 7 * 3 * 2 * 2);
}

// Each floor, shoe, gait and foot is a sound of its own, not one file made many times over.
TEST(DemoSounds, StepsDifferByFloorShoeGaitAndFoot) {
    std::set<std::string> seen;
    int files = 0;
    for (int32_t material = 1; material < 7; ++material)
        for (const char* shoe : {"남운동", "남구두", "남운동화"})
            for (const char* gait : {"걷", "달"})
                for (const char* foot : {"L", "R"}) {
                    const std::string name = BinDir() + "/data/sound/walk/" + ZFloorWord(material) +
                                             "_" + shoe + "_" + gait + foot + ".wav";
                    seen.insert(ReadFile(name));
                    ++files;
                }
    EXPECT_EQ(files, 72);
    EXPECT_EQ(seen.size(), 72u);
}

TEST(DemoSounds, EveryModelEventSoundIsMade) {
    int checked = 0;
    for (const char* model :
         {"model/door.txt", "model/locker.txt", "model/guard.txt", "model/humanoid.txt"})
        for (const std::string& name : Marked(model, "msg(sfx,", ")")) {
            ExpectEffect("data/sound/" + Cp949(name));
            ++checked;
        }
    // Doors and lockers open and close; the guard swings his stick twice and whistles.
    EXPECT_GE(checked, 7);
}

TEST(DemoSounds, EverySoundOfTheDemoScriptsIsMade) {
    int checked = 0;
    for (const char* script : {"script/_duskhall.scp", "script/door.scp", "script/key.scp"})
        for (const std::string& name : Marked(script, "data/sound/", " \"")) {
            const std::string path = "data/sound/" + name;
            if (path.size() > 4 && path.compare(path.size() - 4, 4, ".adp") == 0)
                continue; // the tune, checked below
            ExpectEffect(path);
            ++checked;
        }
    EXPECT_GE(checked, 1);
}

TEST(DemoSounds, TheTuneIsAnAdpcmStream) {
    std::unique_ptr<ZFile> file = OpenBuilt("data/sound/music/night.adp");
    ASSERT_NE(file, nullptr);
    file->Seek(0, 2);
    const int32_t size = file->Tell();
    file->Seek(0, 0);
    ZAdpcmHeader header;
    ASSERT_EQ(ZReadAdpcmHeader(file.get(), size, header), kSoundOk);
    EXPECT_EQ(header.channels, 1);
    // Long enough to be a tune, at least half a minute.
    EXPECT_GE(header.sampleCount / header.rate, 30);
}

} // namespace
