/*
 * Steers a real player object through fake devices, the keyset and the action map, and checks
 * walking, looking, crouching, items, hits and saving. Each step first turns device state into
 * actions and then runs one world frame, so input takes effect in the same step. The input adapter
 * is registered globally before the player is made and withdrawn after the world is gone. Other
 * tests skip the devices and send the player messages directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "body/ZPlayerInput.h"
#include "characters/ZObjPlayer.h"
#include "devices/ZInputDevice.h"
#include "tests/body/BodyFixture.h"
#include "ui/ZActionMap.h"
#include "ui/ZActionMapInput.h"
#include "world/ZCommands.h"
#include "world/ZSaveText.h"

namespace dusk::test {
namespace {

constexpr const char* kDemoMap = "data/map/school.bsp";
constexpr int32_t kKeyForward = 87, kKeyCrouch = 128;

class FakeKeyboard : public ZInputDevice {
  public:
    int32_t Query(int32_t kind, int32_t index) override {
        return kind == 2 && index >= 0 && index < 256 ? down[index] : 0;
    }
    int32_t down[256] = {};
};

class FakeMouse : public ZInputDevice {
  public:
    // Kind 0 gives movement, with index 1 for sideways and 2 for up and down, and kind 1 gives the
    // buttons. Everything else reads as 0.
    int32_t Query(int32_t kind, int32_t index) override {
        if (kind == 0)
            return index == 1 ? dx : index == 2 ? dy : 0;
        return kind == 1 && index >= 0 && index < 4 ? buttons[index] : 0;
    }
    int32_t dx = 0, dy = 0;
    int32_t buttons[4] = {};
};

// A world on the demo map with a player steered by fake devices through the keyset.
class PlayerWalk : public ::testing::Test {
  protected:
    void SetUp() override {
        map.SetDevices(&keys, &mouse);
        ASSERT_EQ(map.LoadActionMap((SourceDir() + "/data/misc/keyset.txt").c_str()), 0);
        ZSetPlayerInput(&input);
        w = std::make_unique<BodyWorld>(kDemoMap);
        ASSERT_NE(w->level, nullptr);
        w->world.RegisterClass(new ZObjPlayer, "ZObjPlayer");
        player = MakePlayer();
    }
    // The world and its player go first, while the input they use is still registered. The global
    // pointer is cleared next, because the adapter is a member of this fixture.
    void TearDown() override {
        w.reset();
        ZSetPlayerInput(nullptr);
    }
    // The prototype only serves to create the player and dies here, while the new object is handed
    // to the world under the name the tests look up.
    ZObjPlayer* MakePlayer() {
        ZObjPlayer prototype;
        auto* p = static_cast<ZObjPlayer*>(prototype.Create("*clickScript "));
        w->Add(p, "유저");
        const float start[3] = {48.0f, 24.0f, 40.0f};
        p->SetBodyPosition(start);
        return p;
    }
    // Movement is cleared after each frame so that one turn is not repeated. The position is
    // checked every time, which means player must point to a living object whenever this is
    // called.
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            map.UpdateActions(1.0f / 60.0f, 1);
            w->world.Frame(1.0f / 60.0f, 0);
            mouse.dx = mouse.dy = 0;
            ASSERT_TRUE(w->Open(player->PhysicalPosition()));
        }
    }
    // Turns by whole quarter turns through the mouse (positive: to the left).
    void Turn(int quarters) {
        // A quarter turn is 417 counts and leftward movement is negative, so Turn(1) sends -417
        // and Turn(-1) sends 417.
        mouse.dx = -quarters * 417;
        Step();
    }
    // Walks forward until done says so (at most limit updates); the height follows the floor.
    template <class Done> void WalkUntil(Done done, int limit) {
        keys.down[kKeyForward] = 1;
        // The condition is asked before each update, so a walk that is already finished takes no
        // step with the key down. Reaching the limit is not a failure here, and callers check the
        // place themselves.
        for (int i = 0; i < limit && !done(player->PhysicalPosition()); ++i) {
            Step();
            EXPECT_NEAR(player->PhysicalPosition()[1], 8.0f, 0.5f);
        }
        keys.down[kKeyForward] = 0;
        Step(2);
    }

    FakeKeyboard keys;
    FakeMouse mouse;
    ZActionMap map;
    ZActionMapInput input{map};
    std::unique_ptr<BodyWorld> w;
    ZObjPlayer* player = nullptr;
};

TEST_F(PlayerWalk, WalksFromTheStartIntoAClassroom) {
    Step(60);
    EXPECT_FLOAT_EQ(player->EyeHeight(), ZObjPlayer::kStandEye);
    // The player starts out facing +z, so one turn right points it along the corridor and the
    // later turn left points it back through the door.
    Turn(-1); // face +x, along the corridor
    EXPECT_GT(player->Orientation()[6], 0.99f);
    const float x0 = player->PhysicalPosition()[0];
    WalkUntil([](const float* p) { return p[0] >= 220.0f; }, 600);
    EXPECT_GE(player->PhysicalPosition()[0], 219.0f);
    EXPECT_GT(player->PhysicalPosition()[0], x0);
    Turn(1); // face +z, through the door
    WalkUntil([](const float* p) { return p[2] >= 200.0f; }, 600);
    const float* p = player->PhysicalPosition();
    EXPECT_GT(p[2], 150.0f);
    EXPECT_GT(p[0], 32.0f);
    EXPECT_LT(p[0], 288.0f);
    // On into the far wall: it stops in front of it.
    WalkUntil([](const float*) { return false; }, 400);
    // The wall is at z = 320 and the body's radius is 8, so the centre has to stop near 312. The
    // 7.9 leaves a little room for rounding.
    EXPECT_LT(player->PhysicalPosition()[2], 320.0f - 7.9f);
}

TEST_F(PlayerWalk, CrouchingLowersTheEyeAndStandingRaisesIt) {
    Step(30);
    float eye[12];
    player->GetEyeFrame(eye);
    // The last three of the twelve numbers are the eye's position, so index 10 is its height.
    const float standing = eye[10];
    keys.down[kKeyCrouch] = 1;
    Step(60);
    EXPECT_FLOAT_EQ(player->EyeHeight(), ZObjPlayer::kCrouchEye);
    player->GetEyeFrame(eye);
    EXPECT_LT(eye[10], standing - 20.0f);
    keys.down[kKeyCrouch] = 0;
    Step(60);
    EXPECT_FLOAT_EQ(player->EyeHeight(), ZObjPlayer::kStandEye);
}

TEST_F(PlayerWalk, PitchStopsAtItsLimits) {
    // Far more movement than the range holds, so the pitch must land exactly on the limit.
    // Negative counts look up.
    mouse.dy = -100000;
    Step();
    EXPECT_FLOAT_EQ(player->Pitch(), ZObjPlayer::kPitchMax);
    mouse.dy = 100000;
    Step();
    EXPECT_FLOAT_EQ(player->Pitch(), ZObjPlayer::kPitchMin);
}

TEST_F(PlayerWalk, PieceFlagsActOnlyOnNine) {
    player->Message("획득", "미궁조각3");
    player->Message("획득", "미궁조각9");
    player->Message("획득", "미궁조각-1");
    EXPECT_EQ(player->GetPieceFlag(3), 1);
    EXPECT_EQ(player->GetPieceFlag(9), 0);
    EXPECT_EQ(player->GetPieceFlag(-1), 0);
    // Only indices 0 to 8 exist. A write far outside must change nothing, which the loop below
    // confirms by finding flag 3 alone set.
    player->SetPieceFlag(100000);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(player->GetPieceFlag(i), i == 3 ? 1 : 0);
}

TEST_F(PlayerWalk, ALongItemNameIsCutBetweenCharactersInTheCaption) {
    // Takes the place of the caption object: it is found by its name and records each message as
    // the message word, a bar and the text.
    auto* caption = w->Add(new SoundRecorder, "자막");
    // One letter and thirty-one two-byte characters: a cut after 60 bytes would split one.
    std::string name = "a";
    for (int i = 0; i < 31; ++i)
        name += "가";
    player->Message("획득", name.c_str());
    ASSERT_EQ(caption->lines.size(), 1u);
    const std::string prefix = "문자출력|2,You got ";
    const std::string& line = caption->lines[0];
    ASSERT_EQ(line.compare(0, prefix.size(), prefix), 0) << line;
    // Removes the fixed words in front and the full stop behind, leaving the part of the name that
    // was shown.
    const std::string shown = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    EXPECT_EQ(line.back(), '.');
    // The name has 1 + 31 * 2 = 63 bytes. The largest whole number of characters within 60 bytes
    // is 1 + 29 * 2 = 59.
    EXPECT_EQ(shown.size(), 59u) << "a and twenty-nine whole characters";
    EXPECT_EQ(name.compare(0, shown.size(), shown), 0);
}

TEST_F(PlayerWalk, SaveAndLoadKeepPlaceItemsAndPieces) {
    Step(30);
    player->Message("획득", "열쇠");
    player->Message("획득", "미궁조각5");
    player->Message("위치", "100 8.1 40");
    Step(2);
    char buffer[4096];
    ZSaveText out(buffer, sizeof buffer);
    player->Save(out, "유저");
    // Copied out before the deletion, since the position belongs to the player that is about to
    // go.
    const float at[3] = {player->PhysicalPosition()[0], player->PhysicalPosition()[1],
                         player->PhysicalPosition()[2]};
    w->world.DeleteObject(player, true);
    RunCommands(&w->world, out.Text());
    auto* loaded = dynamic_cast<ZObjPlayer*>(w->world.FindObject("유저"));
    ASSERT_NE(loaded, nullptr) << out.Text();
    // Step reads the position through this pointer, so it has to be moved to the loaded player
    // before the next step.
    player = loaded;
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(loaded->PhysicalPosition()[k], at[k], 0.01f);
    // The maze piece went into its flag and not into the item list, so the key is the only item.
    ASSERT_EQ(loaded->Items().size(), 1u);
    EXPECT_EQ(loaded->Items()[0], "열쇠");
    EXPECT_EQ(loaded->GetPieceFlag(5), 1);
    // The new player has the input.
    Step(1);
    EXPECT_TRUE(input.HasFocus(loaded));
}

TEST_F(PlayerWalk, TheTenthHitEndsTheGame) {
    for (int i = 0; i < 10; ++i) {
        player->Message("공격", "");
        player->Message("공격", ""); // within half a second: ignored
        // Forty updates are about 0.67 seconds, longer than the half second in which a further hit
        // is ignored, so each round counts once.
        Step(40);
    }
    EXPECT_EQ(player->Health(), 0);
    Step(1);
    EXPECT_FALSE(input.HasFocus(player));
}


// The key table's switches: the vertical axis turned round, and running on a right double click
// held down.
TEST_F(PlayerWalk, TheKeyTableSwitchesSteerThePlayer) {
    // The first switch allows running by double click and the second reverses the vertical axis,
    // so the same upward movement now ends at the lower limit.
    map.SetSwitches(false, true);
    mouse.dy = -100000;
    Step();
    EXPECT_FLOAT_EQ(player->Pitch(), ZObjPlayer::kPitchMin);
    map.SetSwitches(false, false);
    mouse.dy = -100000;
    Step();
    EXPECT_FLOAT_EQ(player->Pitch(), ZObjPlayer::kPitchMax);

    // Forward with the right button double-clicked and held: the running gait, and only while
    // the switch is on and the button held.
    struct Case {
        bool switchOn;
        int pressGap; // steps between the two presses
        int32_t mode; // 3 running, 1 walking
    };
    // A gap of 6 updates is 0.1 seconds and counts as a double click, while 40 updates are about
    // 0.67 seconds and do not. The last case has the quick gap but the switch off.
    const Case cases[] = {{true, 6, 3}, {true, 40, 1}, {false, 6, 1}};
    for (const Case& c : cases) {
        map.SetSwitches(c.switchOn, false);
        keys.down[kKeyForward] = 1;
        mouse.buttons[1] = 1;
        Step(2);
        mouse.buttons[1] = 0;
        Step(c.pressGap);
        mouse.buttons[1] = 1;
        Step(3);
        EXPECT_EQ(player->Mode(), c.mode) << c.switchOn << " " << c.pressGap;
        mouse.buttons[1] = 0;
        Step(2);
        // Forward is still held, so letting go of the button alone must bring the player back from
        // running to walking.
        EXPECT_EQ(player->Mode(), 1);
        keys.down[kKeyForward] = 0;
        Step(2);
    }
    map.SetSwitches(false, false);
}

} // namespace
} // namespace dusk::test
