// A character speaking its lines: the caption and voice it asks for, the jaw and the faces, the
// blinking, and a scripted character saved and loaded again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "characters/ZDialogReader.h"
#include "characters/ZObjLara.h"
#include "characters/ZObjNPC.h"
#include "tests/characters/GuardWorld.h"
#include "world/ZCommands.h"

namespace dusk::test {
namespace {

const char* kLines = "#hello wavename \"hello.wav\" text \"Hello.\" facename \"보통\"\n"
                     "  timechart \"0.5 1.0 1.5\"\n"
                     "#quiet text \"...\"\n#end\n";

std::unique_ptr<ZDialogReader> Lines() {
    auto r = std::make_unique<ZDialogReader>();
    EXPECT_EQ(r->Read(kLines, std::strlen(kLines)), 0);
    return r;
}

class Speaking : public ::testing::Test {
  protected:
    void SetUp() override {
        ZBuildSharedTables();
        sound = Add(new Recorder, "사운드");
        caption = Add(new Recorder, "자막");
        ZObjNPC prototype;
        npc = dynamic_cast<ZObjNPC*>(
            prototype.Create("*pet data/model/student/student.pet *pos 10 0 20"));
        ASSERT_NE(npc, nullptr);
        ASSERT_NE(npc->Model(), nullptr);
        Add(npc, "학생");
        npc->UseDialog(Lines());
    }
    void TearDown() override { world.DestroyPrototypes(); }
    template <class T> T* Add(T* o, const char* name) {
        world.AddObject(o, true);
        world.NameObject(o, name);
        return o;
    }
    void Run(int n) {
        for (int i = 0; i < n; ++i)
            world.Frame(1.0f / 60.0f, 0);
    }
    ZWorld world;
    Recorder* sound = nullptr;
    Recorder* caption = nullptr;
    ZObjNPC* npc = nullptr;
};

TEST_F(Speaking, ALineShowsItsCaptionAndPlaysItsVoice) {
    EXPECT_EQ(npc->Message("대화", "hello"), 0);
    EXPECT_TRUE(npc->Speaking());
    ASSERT_EQ(caption->lines.size(), 1u);
    EXPECT_EQ(caption->lines[0], "문자출력|2.500000,Hello.") << "last time + 1 s, then the text";
    ASSERT_EQ(sound->lines.size(), 1u);
    EXPECT_EQ(sound->lines[0], "연주|나음성,data/sound/voice/hello.adp");
    // A line without a voice shows its caption and plays nothing; an unknown key does nothing.
    sound->lines.clear();
    caption->lines.clear();
    EXPECT_EQ(npc->Message("말하기", "quiet"), 0);
    EXPECT_EQ(caption->lines.size(), 1u);
    EXPECT_TRUE(sound->lines.empty());
    EXPECT_EQ(npc->Message("대화", "nobody"), 1);
    EXPECT_EQ(caption->lines.size(), 1u);
    // "닥쳐" stops the voice.
    npc->Message("닥쳐", "");
    EXPECT_FALSE(npc->Speaking());
    EXPECT_EQ(sound->lines.back(), "연주멈춤|나음성");
}

TEST_F(Speaking, TheMouthFollowsTheCurveAndShowsTheOpenFace) {
    npc->Message("대화", "hello");
    float highest = 0.0f;
    bool openFace = false;
    int puffs = npc->BreathPuffs();
    for (int i = 0; i < 60; ++i) { // the first second: up to 1 at 0.5 s and down again
        Run(1);
        highest = std::max(highest, npc->Mouth());
        if (npc->MouthOpen()) {
            openFace = openFace || std::strcmp(npc->FaceName(), "보통m") == 0;
            EXPECT_GT(npc->Mouth(), 0.29f);
        }
    }
    EXPECT_GT(highest, 0.95f);
    EXPECT_TRUE(openFace);
    EXPECT_GT(npc->BreathPuffs(), puffs) << "a breath with each opening";
    Run(60);
    EXPECT_FALSE(npc->Speaking()) << "over after the last time";
    EXPECT_FALSE(npc->MouthOpen());
}

TEST_F(Speaking, AFaceBlinksForAFewTenthsEveryFewSeconds) {
    npc->Message("표정바꿔", "보통");
    int shut = 0, open = 0, blinks = 0;
    bool was = false;
    float openFor = 0.0f, shutFor = 0.0f;
    for (int i = 0; i < 60 * 60; ++i) {
        Run(1);
        const bool now = npc->EyesShut();
        if (now && !was) {
            ++blinks;
            if (blinks > 1) {
                EXPECT_GE(openFor, 3.0f - 0.02f);
                EXPECT_LE(openFor, 6.0f + 0.02f);
            }
            shutFor = 0.0f;
        }
        if (!now && was) {
            EXPECT_GE(shutFor, 0.1f - 0.02f);
            EXPECT_LE(shutFor, 0.3f + 0.02f);
            openFor = 0.0f;
        }
        (now ? shutFor : openFor) += 1.0f / 60.0f;
        (now ? shut : open)++;
        if (now)
            EXPECT_STREQ(npc->FaceName(), "보통e");
        was = now;
    }
    EXPECT_GE(blinks, 9);
    EXPECT_LE(blinks, 21);
}

TEST_F(Speaking, ScriptedCharactersSaveTheirCreationAndPlace) {
    npc->Message("위치", "40 0 25");
    char first[2048], second[2048];
    ZSaveText a(first, sizeof first);
    npc->Save(a, "학생");
    EXPECT_NE(std::string(first).find("Create ZObjNPC \"*pet data/model/student/student.pet *pos "
                                      "10 0 20\" as 학생\n"),
              std::string::npos)
        << first;
    EXPECT_NE(std::string(first).find("Message 학생 \"위치 40.000 0.000 25.000\"\n"),
              std::string::npos)
        << first;
    // Loaded into another world and saved again: the same text.
    ZWorld other;
    other.RegisterClass(new ZObjNPC, "ZObjNPC");
    RunCommands(&other, first);
    auto* again = dynamic_cast<ZObjNPC*>(other.FindObject("학생"));
    ASSERT_NE(again, nullptr);
    ZSaveText b(second, sizeof second);
    again->Save(b, "학생");
    EXPECT_STREQ(first, second);
    other.DestroyPrototypes();
}

TEST_F(Speaking, TheKeySteeredCharacterIsMadeWalkingWithGravity) {
    ZObjLara prototype;
    auto* lara =
        dynamic_cast<ZObjLara*>(prototype.Create("*pet data/model/student/student.pet *pos 0 0 0"));
    ASSERT_NE(lara, nullptr);
    Add(lara, "라라");
    EXPECT_TRUE(lara->Gravity());
    EXPECT_STREQ(lara->MotionName(), "걷기");
    // Without keys held its walk does not carry it; a go-to still walks it.
    Run(30);
    EXPECT_NEAR(lara->PhysicalPosition()[0], 0.0f, 0.01f);
    EXPECT_NEAR(lara->PhysicalPosition()[2], 0.0f, 0.01f);
}

// Something to look at, standing where it is put.
class Marker : public ZObjBase {
  public:
    explicit Marker(const float* at) { SetPosition(at); }
};

TEST_F(Speaking, TheHeadTurnsTowardWhatItLooksAtAndTheBodyFollowsPastItsLimit) {
    constexpr float kDegree = 364.0889f;
    // The student stands at (10, 0, 20) facing +z; a marker 30 degrees to its side.
    const float side[3] = {10.0f + 100.0f * std::sin(0.5236f), 40.0f,
                           20.0f + 100.0f * std::cos(0.5236f)};
    Add(new Marker(side), "표지");
    float forward[3];
    npc->GetForwardAxis(forward);
    npc->Message("바라보기", "표지");
    Run(180); // the look weight rises by 0.5 a second
    EXPECT_FLOAT_EQ(npc->LookWeight(), 1.0f);
    EXPECT_NEAR(std::fabs(npc->HeadTurn()), 30 * kDegree, 1.5f * kDegree);
    float after[3];
    npc->GetForwardAxis(after);
    EXPECT_NEAR(after[0], forward[0], 1e-4f) << "within its limit the body stays";
    npc->Message("쳐다보지말기", "");
    Run(60);
    EXPECT_FLOAT_EQ(npc->LookWeight(), 0.0f);
    EXPECT_FLOAT_EQ(npc->HeadTurn(), 0.0f);
    // Far to the side: the body turns so that the head keeps to 40 degrees.
    const float behind[3] = {10.0f + 100.0f, 40.0f, 20.0f};
    Add(new Marker(behind), "옆");
    npc->Message("바라보기", "옆");
    Run(180);
    EXPECT_NEAR(std::fabs(npc->HeadTurn()), 40 * kDegree, 1.5f * kDegree);
    float turned[3];
    npc->GetForwardAxis(turned);
    // Facing 50 degrees round toward +x, the last 40 the head's.
    EXPECT_NEAR(std::atan2(turned[0], turned[2]), 50.0f * 3.14159265f / 180.0f, 0.05f);
}

// Something to climb onto: its hand frame is a point 20 units up, over a floor of its own.
class Crate : public ZObjBase {
  public:
    float* GetTransform(int32_t kind) override { return kind == 3 ? frame : nullptr; }
    float frame[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 40, 20, 20};
};

TEST_F(Speaking, ClimbsOntoAThingAndComesDownAgain) {
    auto* crate = Add(new Crate, "상자");
    npc->Message("오르기", "없는것 손");
    EXPECT_EQ(npc->StackDepth(), 0) << "nothing to climb onto";
    npc->Message("오르기", "상자 머리");
    EXPECT_EQ(npc->StackDepth(), 0) << "no such frame";
    const bool gravityBefore = npc->Gravity();
    npc->Message("오르기", "상자 손");
    EXPECT_NE(npc->Gravity(), gravityBefore) << "gravity switched";
    EXPECT_EQ(npc->StackDepth(), 10);
    EXPECT_STREQ(npc->MotionName(), "걷기");
    // Free movement lifts it to the top (nothing below the probe: 16.32 - 32 above the frame).
    EXPECT_TRUE([&] {
        for (int i = 0; i < 60 * 10; ++i) {
            Run(1);
            if (npc->ActionState() == ZObjCharacter::kIdle && npc->StackDepth() == 0)
                return true;
        }
        return false;
    }());
    EXPECT_FALSE(npc->Climbing()) << "free movement off again at the top";
    EXPECT_NEAR(npc->PhysicalPosition()[1], crate->frame[10] + 16.32f - 32.0f, 1.0f);
    npc->Message("내려오기", "");
    EXPECT_TRUE(npc->Gravity());
    EXPECT_GT(npc->StackDepth(), 0) << "walks back to where it started";
}

} // namespace
} // namespace dusk::test
