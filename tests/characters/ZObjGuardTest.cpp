// The guard in a level built for it, driven by updates back to back at a fixed step: its round,
// what it notices in light and darkness and through walls, the chase and giving up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tests/characters/GuardWorld.h"
#include "world/ZCommands.h"

namespace dusk::test {
namespace {

// Drives a guard through patrol, noticing, chase, attack, chart commands and saving, and checks
// the state, motion and sounds that result. Each test starts from the fixture's level, places the
// player, adds a guard and then advances the world in steps, either a set number or until a
// condition holds. Messages are checked straight after they are sent, with no step between, so
// those tests rely on the guard handling them at once. Objects and recorded sounds belong to a
// world, so tests that need a clean state build another one.
float Distance2(const float* a, float x, float z) {
    // Height, a[1], is left out, so a point counts as reached whatever y the guard stands at.
    return std::sqrt((a[0] - x) * (a[0] - x) + (a[2] - z) * (a[2] - z));
}

// Wraps the commands in a section named "round": "기다려 500\n" becomes "#round\n기다려 500\n#end\n".
// The text must end in a newline, or "#end" would join the last command. EXPECT is used because
// ASSERT cannot return from a function with a value.
ZGuardChart Chart(const char* text) {
    ZGuardChart c;
    const std::string file = std::string("#round\n") + text + "#end\n";
    EXPECT_TRUE(c.Read(file.data(), file.size(), "round"));
    return c;
}

class GuardTest : public ::testing::Test {
  protected:
    // A fatal failure here makes gtest skip the test body, so the tests may use the level
    // unchecked.
    void SetUp() override { ASSERT_NE(w.level, nullptr) << w.error; }
    GuardWorld w;
};

TEST_F(GuardTest, TheLevelIsLitWhereItShouldBeAndDarkBeyondTheOpening) {
    ZObjGuard* guard = w.AddGuard(100, 80, 0);
    ASSERT_NE(guard, nullptr);
    const float lit[3] = {600, 30, 80}, dark[3] = {1900, 30, 80};
    EXPECT_GT(guard->LightFactor(lit), 0.9f);
    EXPECT_LT(guard->LightFactor(dark), 0.7f);
}

TEST_F(GuardTest, PatrolsItsChartRoundAndRound) {
    w.Place(50, 300); // in the side room, out of sight
    ZObjGuard* guard = w.AddGuard(300, 80, 0);
    guard->UseChart(Chart("이동 걷기 700 8 80\n기다려 500\n이동 걷기 300 8 80\n"));
    int reachedFar = 0, reachedNear = 0;
    // Remembers which end was reached last, so a visit counts once. Without it the wait at 700
    // would add one to reachedFar on every step spent within 16 units.
    bool wasFar = false;
    for (int i = 0; i < 60 * 90; ++i) {
        w.Run(1);
        const float* p = guard->PhysicalPosition();
        if (!wasFar && Distance2(p, 700, 80) < 16)
            ++reachedFar, wasFar = true;
        if (wasFar && Distance2(p, 300, 80) < 16)
            ++reachedNear, wasFar = false;
    }
    EXPECT_EQ(guard->MindState(), ZObjGuard::kPatrol);
    EXPECT_GE(reachedFar, 2) << "walks to the far point more than once";
    EXPECT_GE(reachedNear, 2) << "and back again";
}

// Whether a guard standing at (gx, gz) facing yaw notices a player at (px, pz) within a few
// seconds of looking.
struct NoticeCase {
    // Positions are in level units, 32 to the metre: 980 - 500 = 480 is the 15 m case, 1000 - 200
    // = 800 the 25 m one. Yaw 0 looks along +x, 90 along +z and 180 along -x.
    const char* what;
    float gx, gz, yaw, px, pz;
    bool noticed;
};

TEST_F(GuardTest, NoticesByViewLightAndAClearLine) {
    const NoticeCase cases[] = {
        {"in front in the light", 300, 80, 0, 700, 80, true},
        {"15 m behind in the light", 500, 80, 180, 980, 80, true},
        {"15 m behind in the dark", 1300, 80, 180, 1780, 80, false},
        {"25 m behind in the light", 200, 80, 180, 1000, 80, false},
        {"in front behind a wall", 500, 60, 90, 500, 260, false},
        {"close behind a wall", 500, 140, 90, 500, 200, false},
    };
    for (const NoticeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh world for each case, since a guard already alerted or a sound already heard
        // would decide the next one.
        GuardWorld local;
        ASSERT_NE(local.level, nullptr);
        local.Place(c.px, c.pz);
        ZObjGuard* guard = local.AddGuard(c.gx, c.gz, c.yaw);
        const bool alert =
            local.RunUntil([&] { return guard->MindState() != ZObjGuard::kPatrol; }, 60 * 3);
        EXPECT_EQ(alert, c.noticed);
        EXPECT_EQ(local.sound->Heard("수위_음(누구냐).wav"), c.noticed);
    }
}

TEST_F(GuardTest, HearsRunningStepsThroughAWallButNotFromFarAway) {
    w.Place(500, 260);
    ZObjGuard* guard = w.AddGuard(500, 60, 180);
    // The guard faces away with a wall between, and must still be patrolling here; otherwise the
    // alert below could come from sight instead of the steps.
    w.Run(5);
    ASSERT_EQ(guard->MindState(), ZObjGuard::kPatrol);
    guard->Message("발소리", "");
    EXPECT_EQ(guard->MindState(), ZObjGuard::kAlert);

    GuardWorld far;
    far.Place(1900, 80);
    ZObjGuard* other = far.AddGuard(200, 80, 180);
    far.Run(5);
    other->Message("발소리", "");
    EXPECT_EQ(other->MindState(), ZObjGuard::kPatrol);
}

TEST_F(GuardTest, ChasesWhatItSeesAndGivesUpAfterTheChaseTime) {
    w.Place(600, 80);
    ZObjGuard* guard = w.AddGuard(300, 80, 0);
    ASSERT_TRUE(w.RunUntil([&] { return guard->MindState() == ZObjGuard::kChase; }, 60 * 5));
    w.Run(2);
    EXPECT_STREQ(guard->MotionName(), "호루라기불기") << "the whistle first";
    // Then the guard runs at the player.
    const float before = Distance2(guard->PhysicalPosition(), 600, 80);
    w.Run(150);
    EXPECT_LT(Distance2(guard->PhysicalPosition(), 600, 80), before);
    // The player hides behind the wall, far off: the guard goes on for the chase time, then
    // gives up with its line.
    w.Place(1000, 300);
    // Both times come from the player's clock, so the wait is measured in world time, not in
    // steps.
    const float lost = w.player->Clock();
    ASSERT_TRUE(w.RunUntil([&] { return guard->MindState() != ZObjGuard::kChase; }, 60 * 30));
    const float gaveUpAfter = w.player->Clock() - lost;
    EXPECT_GT(gaveUpAfter, guard->Tuning().chaseTime);
    EXPECT_LT(gaveUpAfter, guard->Tuning().chaseTime + 2.0f);
    // RunUntil stops at the first state other than chase, so this also shows that giving up leads
    // straight back to patrol.
    EXPECT_EQ(guard->MindState(), ZObjGuard::kPatrol);
    EXPECT_TRUE(w.sound->Heard("수위_음(놓쳤다제길).wav"));
}

TEST_F(GuardTest, StrikesWhenCloseAndThePlayerIsHit) {
    w.Place(340, 80);
    ZObjGuard* guard = w.AddGuard(300, 80, 0);
    const int health = w.player->Health();
    // Seen close in front: the whistle, a step or two and the baton.
    ASSERT_TRUE(w.RunUntil([&] { return w.player->Health() < health; }, 60 * 10));
    EXPECT_EQ(guard->MindState(), ZObjGuard::kChase);
    const char* motion = guard->MotionName();
    EXPECT_TRUE(std::strcmp(motion, "공격1") == 0 || std::strcmp(motion, "공격2") == 0) << motion;
}

TEST_F(GuardTest, APlayerDeletedMidChaseLeavesTheGuardNothingToActOn) {
    w.Place(600, 80);
    ZObjGuard* guard = w.AddGuard(300, 80, 0);
    ASSERT_TRUE(w.RunUntil([&] { return guard->MindState() == ZObjGuard::kChase; }, 60 * 5));
    w.world.DeleteObject(w.player, false);
    // The fixture's pointer would dangle after the deletion.
    w.player = nullptr;
    w.Run(120);
    EXPECT_EQ(guard->Target(), nullptr);
    EXPECT_EQ(guard->MindState(), ZObjGuard::kPatrol);
    // Nothing is expected of these messages except that a guard with no target survives them.
    guard->Message("발소리", "");
    guard->Message("notify", "이동 걷기 500 8 80");
    w.Run(60);
}

TEST_F(GuardTest, AGuardWithoutItsTargetRemovesItself) {
    ZObjGuard prototype;
    auto* guard = dynamic_cast<ZObjGuard*>(
        prototype.Create("*pet data/model/guard/guard.pet *pos 300 0.5 80 *target 아무도"));
    // The id is kept because the pointer may not be used once the guard has removed itself.
    const uint32_t id = w.world.AddObject(guard, true);
    w.Run(1);
    EXPECT_EQ(w.world.FindById(id), nullptr);
}

TEST_F(GuardTest, ABlowFromNobodyDoesNotHurt) {
    const int health = w.player->Health();
    // The argument is the striker's object id as text. Neither an unknown number nor a non-number
    // costs health, while a real guard's id takes 10.
    w.player->Message("공격", "987654");
    w.player->Message("공격", "not an id");
    EXPECT_EQ(w.player->Health(), health);
    ZObjGuard* guard = w.AddGuard(300, 80, 0);
    w.player->Message("공격", std::to_string(guard->ObjectId()).c_str());
    EXPECT_EQ(w.player->Health(), health - 10);
}

TEST_F(GuardTest, ChartCommandsAndNotify) {
    w.Place(50, 300);
    ZObjGuard* guard = w.AddGuard(300, 80, 0);
    // The very long wait keeps the guard in the waiting state while the commands below are tried.
    guard->UseChart(Chart("새위치 400 0.5 100\n기다려 100000\n"));
    w.Run(3);
    EXPECT_NEAR(guard->PhysicalPosition()[0], 400, 0.5f);
    EXPECT_EQ(guard->ActionState(), ZObjCharacter::kWaiting);
    // "notify" runs one command and leaves no actions: the walk plays, nothing walks it there.
    guard->Message("notify", "이동 걷기 700 8 80");
    EXPECT_EQ(guard->StackDepth(), 0);
    EXPECT_STREQ(guard->MotionName(), "걷기");
    guard->Message("notify", "명령 사운드 \"연주 data/sound/x.wav\"");
    EXPECT_TRUE(w.sound->Heard("연주|data/sound/x.wav"));
    // From here on the lines only have to be survived: a command quoted inside another, an unknown
    // word and a wait that is not a number.
    guard->Message("notify", "message \"Message 사운드 \\\"연주 data/sound/y.wav\\\"\"");
    guard->Message("notify", "춤춰 1 2 3");
    guard->Message("notify", "기다려 banana");
}

TEST_F(GuardTest, TheFlashlightHangsByNameAndGoesWithTheItem) {
    ZObjGuard* guard = w.AddGuard(300, 80, 0);
    guard->Message("획득", "프래시");
    ASSERT_EQ(guard->Items().size(), 1u);
    // Without a flashlight class nothing is made; the slot names it all the same.
    EXPECT_STREQ(guard->CaptureAt(0).name, "수위후라시");
    guard->Message("폐기", "프래시");
    EXPECT_TRUE(guard->Items().empty());
    EXPECT_EQ(guard->CaptureAt(0).point, 0);
    char text[1024];
    ZSaveText out(text, sizeof text);
    guard->Message("획득", "수위키");
    guard->Save(out, "수위");
    // Items are saved as the message that grants them, so running the saved text hands them out
    // again.
    EXPECT_NE(std::string(out.Text()).find("Message 수위 \"획득 수위키\"\n"), std::string::npos);
}

TEST_F(GuardTest, ASavedGuardLoadsAndSavesTheSameText) {
    ZObjGuard* guard = w.AddGuard(300, 80, 0, "*factor 수위 *target 유저");
    guard->Message("획득", "수위키");
    guard->Message("위치", "320 0.5 90");
    char first[2048], second[2048];
    ZSaveText a(first, sizeof first);
    guard->Save(a, "수위");
    GuardWorld other;
    // The class must be registered before the text runs, or the world could not create the guard
    // by its class name.
    other.world.RegisterClass(new ZObjGuard, "ZObjGuard");
    RunCommands(&other.world, first);
    auto* again = dynamic_cast<ZObjGuard*>(other.world.FindObject("수위"));
    ASSERT_NE(again, nullptr) << first;
    ZSaveText b(second, sizeof second);
    again->Save(b, "수위");
    EXPECT_STREQ(first, second);
    // Equal texts alone would also pass if both saves left the key out.
    EXPECT_EQ(again->Items().size(), 1u);
}

} // namespace
} // namespace dusk::test
