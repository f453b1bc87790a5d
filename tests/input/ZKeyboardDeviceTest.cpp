/*
 * Drives the keyboard device with injected SDL events and checks which step sees which key. Events
 * become time-stamped records that wait in a ring; Update applies those that belong to its step,
 * changing the key state and adding codes to a character queue. Query reads the two results: kind
 * 2 tells whether a key is held, kind 3 takes the next code from the queue. The tests cover the
 * time limits of a step, the two buffers when they overflow, and the loss of focus or activation.
 * A replaced pump lets a key arrive in the middle of an Update.
 */
#include <memory>

#include <gtest/gtest.h>

#include "platform/ZClock.h"
#include "platform/ZMessages.h"
#include "platform/ZSdlWindow.h"
#include "plugin/input/ZDirectInputDescriptor.h"
#include "plugin/input/ZInputSource.h"
#include "plugin/input/ZKeyboardDevice.h"
#include "tests/input/InputTestSupport.h"

namespace {

class KeyboardTest : public testing::Test {
  protected:
    void SetUp() override {
        // Create returns the general device interface; the cast holds because the kind asked for
        // is the keyboard. The tests need the concrete class for PendingRecords and Source.
        keyboard.reset(static_cast<ZKeyboardDevice*>(
            descriptor.Create("keyboard", ZWindowFromSdl(window.Get()))));
        ASSERT_NE(keyboard, nullptr);
        ASSERT_NE(keyboard->Source(), nullptr);
        // The window gains the focus and the application tells its hooks.
        window.SendFocus(true);
        keyboard->OnMessage(ZMsg::ActivateApp, 1, 0);
    }
    // One step at the present time: everything pushed so far belongs to it.
    void Step() { keyboard->Update(ZTimeGetTime()); }
    void Tap(SDL_Scancode key) {
        PushKey(key, true);
        PushKey(key, false);
    }
    // Reading takes a code out of the queue and 0 means empty, so a second call returns only what
    // was queued since.
    std::vector<int> Drain() {
        std::vector<int> codes;
        for (int c; (c = keyboard->Query(3, 0)) != 0;)
            codes.push_back(c);
        return codes;
    }

    // Members are destroyed in reverse order: the keyboard goes before the descriptor that made it
    // and the window it was made for.
    InputWindow window;
    ZDirectInputDescriptor descriptor;
    std::unique_ptr<ZKeyboardDevice> keyboard;
};

TEST_F(KeyboardTest, KeyRecordIsAppliedInItsStepAndNotEarlier) {
    // Taken before the press, so that the step 20 ms earlier is certain to lie before the record's
    // time.
    uint32_t before = ZTimeGetTime();
    PushKey(SDL_SCANCODE_H, true);
    // A step scheduled before the press leaves the record in the ring.
    keyboard->Update(before - 20);
    EXPECT_EQ(keyboard->Query(2, 'H'), 0);
    EXPECT_EQ(keyboard->Query(3, 0), 0);
    EXPECT_EQ(keyboard->PendingRecords(), 1);
    // The step that the press falls into applies it.
    keyboard->Update(ZTimeGetTime());
    EXPECT_EQ(keyboard->Query(2, 'H'), 1);
    EXPECT_EQ(keyboard->Query(3, 0), 'H');
    EXPECT_EQ(keyboard->PendingRecords(), 0);
}

// Stands in for the source's pump, so that P arrives during the poll and not before it.
void PumpAKey() {
    PushKey(SDL_SCANCODE_P, true);
    SDL_PumpEvents();
}

TEST_F(KeyboardTest, KeysThatArriveWhileTheStepIsDueBelongToIt) {
    // The loop waited for the step's time; a key that came in meanwhile is only pumped by the
    // poll, after that time, and still belongs to the step.
    ZInputSource::SetPump(&PumpAKey);
    // The poll runs 5 ms after the step's time, which still counts as on time: P is applied
    // although its own time is later than the step's.
    keyboard->Update(ZTimeGetTime() - 5);
    // The pump is shared by all sources; left in place, it would press P again in later polls and
    // tests.
    ZInputSource::SetPump(nullptr);
    EXPECT_EQ(keyboard->Query(2, 'P'), 1);
    EXPECT_EQ(keyboard->PendingRecords(), 0);
}

TEST_F(KeyboardTest, KeysPumpedByALatePollWaitForTheStepAfterThem) {
    // A catch-up step polled long after its time (a slow update ran meanwhile): the key it
    // pumps was not known at that time, so it waits for a step scheduled after it came in.
    ZInputSource::SetPump(&PumpAKey);
    // With the same key but 40 ms of delay, the poll counts as late and P stays in the ring. The
    // limit lies somewhere between this and the 5 ms of the test above.
    keyboard->Update(ZTimeGetTime() - 40);
    ZInputSource::SetPump(nullptr);
    EXPECT_EQ(keyboard->Query(2, 'P'), 0);
    EXPECT_EQ(keyboard->PendingRecords(), 1);
    Step();
    EXPECT_EQ(keyboard->Query(2, 'P'), 1);
    EXPECT_EQ(keyboard->PendingRecords(), 0);
}

// P alone would be accepted by a poll this close to its time. O, which came in after that time,
// has to wait, and taking P first would turn the order round, so both stay for the next step.
TEST_F(KeyboardTest, PumpedKeysKeepTheirOrderBehindLaterOnes) {
    uint32_t due = ZTimeGetTime() - 5;
    PushKey(SDL_SCANCODE_O, true); // reached the program after the step's time
    ZInputSource::SetPump(&PumpAKey);
    keyboard->Update(due);
    ZInputSource::SetPump(nullptr);
    EXPECT_EQ(keyboard->Query(2, 'O'), 0);
    EXPECT_EQ(keyboard->Query(2, 'P'), 0);
    EXPECT_EQ(keyboard->PendingRecords(), 2);
    Step();
    EXPECT_EQ(Drain(), (std::vector<int>{'O', 'P'}));
}

TEST_F(KeyboardTest, LaterRecordsWaitWhileEarlierOnesApply) {
    PushKey(SDL_SCANCODE_A, true);
    uint32_t between = ZTimeGetTime();
    // Gives the release a later millisecond than the time taken above. Otherwise both records
    // could belong to the first step and the key would not be seen held.
    SDL_Delay(5);
    PushKey(SDL_SCANCODE_A, false);
    keyboard->Update(between);
    EXPECT_EQ(keyboard->Query(2, 'A'), 1);
    EXPECT_EQ(keyboard->PendingRecords(), 1);
    Step();
    EXPECT_EQ(keyboard->Query(2, 'A'), 0);
}

TEST_F(KeyboardTest, ShiftSelectsTheShiftedColumn) {
    PushKey(SDL_SCANCODE_RSHIFT, true);
    Tap(SDL_SCANCODE_1);
    Tap(SDL_SCANCODE_A);
    Tap(SDL_SCANCODE_LEFTBRACKET);
    PushKey(SDL_SCANCODE_RSHIFT, false);
    Tap(SDL_SCANCODE_1);
    Tap(SDL_SCANCODE_A);
    Tap(SDL_SCANCODE_LEFTBRACKET);
    PushKey(SDL_SCANCODE_LSHIFT, true);
    Tap(SDL_SCANCODE_SLASH);
    PushKey(SDL_SCANCODE_LSHIFT, false);
    Tap(SDL_SCANCODE_KP_7); // changes the state only
    Step();
    // Right Shift queues its own 130, then 1, A and [ come from the shifted column; letting go of
    // Shift queues nothing and the same keys come out plain. Left Shift adds 129 and turns / into
    // '?'. The keypad 7 has no code and leaves no trace here.
    EXPECT_EQ(Drain(), (std::vector<int>{130, '!', 'A', '{', '1', 'A', '[', 129, '?'}));
}

TEST_F(KeyboardTest, HeldKeyRepeatsAreIgnored) {
    PushKey(SDL_SCANCODE_W, true);
    // The third argument marks the event as a repeat of a key already down.
    PushKey(SDL_SCANCODE_W, true, true);
    PushKey(SDL_SCANCODE_W, true, true);
    Step();
    EXPECT_EQ(Drain(), (std::vector<int>{'W'}));
    EXPECT_EQ(keyboard->Query(2, 'W'), 1);
}

TEST_F(KeyboardTest, QueryKinds) {
    PushKey(SDL_SCANCODE_A, true);
    Step();
    // The order of the rows matters. Index 7 of kind 3 takes a character just as index 0 does, so
    // the first such row gets 'A' and the second finds the queue empty. 97 is a lower-case letter,
    // which names no letter key, and 153 is past the last code.
    struct Case {
        int kind, index, expected;
    } cases[] = {
        {2, -1, 1}, {3, -1, 1}, {3, -2, 0}, {2, 'A', 1}, {2, 97, 0},  {2, 153, 0},
        {2, -5, 0}, {0, 1, 0},  {1, 0, 0},  {4, 0, 0},   {3, 7, 'A'}, {3, 7, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyboard->Query(c.kind, c.index), c.expected) << c.kind << "," << c.index;
}

TEST_F(KeyboardTest, ResetDropsUnreadCharactersButKeepsKeys) {
    PushKey(SDL_SCANCODE_B, true);
    Step();
    keyboard->Reset();
    EXPECT_EQ(keyboard->Query(3, 0), 0);
    EXPECT_EQ(keyboard->Query(2, 'B'), 1);
}

// 20 taps make 40 records a step, which fits the record buffer, so only the character queue
// overflows. Of 140 characters 128 stay; the first one left is the 13th, an X because its index 12
// is even.
TEST_F(KeyboardTest, CharacterQueueKeepsTheNewestWhenFull) {
    // 140 characters over seven steps, none read: the oldest 12 make room.
    for (int step = 0; step < 7; ++step) {
        for (int i = 0; i < 20; ++i)
            Tap(i % 2 ? SDL_SCANCODE_Y : SDL_SCANCODE_X);
        Step();
    }
    std::vector<int> codes = Drain();
    ASSERT_EQ(codes.size(), 128u);
    EXPECT_EQ(codes.front(), 'X');
    EXPECT_EQ(codes[1], 'Y');
    EXPECT_EQ(codes.back(), 'Y');
}

// 40 taps and the press of Z make 81 records, of which the oldest 17 are dropped. The 64 left
// start with a release and hold 32 presses: 30 of X, one of Y and one of Z.
TEST_F(KeyboardTest, BurstBeyondTheBufferKeepsTheNewestRecords) {
    for (int i = 0; i < 40; ++i)
        Tap(i < 39 ? SDL_SCANCODE_X : SDL_SCANCODE_Y);
    PushKey(SDL_SCANCODE_Z, true);
    Step();
    std::vector<int> codes = Drain();
    EXPECT_EQ(codes.size(), 32u) << "64 records between polls";
    EXPECT_EQ(codes.back(), 'Z');
    EXPECT_EQ(keyboard->Query(2, 'Z'), 1);
}

TEST_F(KeyboardTest, LosingTheFocusStartsTheKeyboardEmpty) {
    PushKey(SDL_SCANCODE_D, true);
    Step();
    ASSERT_EQ(keyboard->Query(2, 'D'), 1);
    // D is not released by any event: the loss of the focus alone has to clear it.
    window.SendFocus(false);
    // Keys typed elsewhere never reach the game.
    Tap(SDL_SCANCODE_E);
    Step();
    EXPECT_EQ(keyboard->Query(2, 'D'), 0) << "lost input starts empty";
    window.SendFocus(true);
    Step();
    EXPECT_EQ(keyboard->Query(2, 'D'), 0);
    EXPECT_EQ(Drain(), (std::vector<int>{}));
    Tap(SDL_SCANCODE_F);
    Step();
    EXPECT_EQ(Drain(), (std::vector<int>{'F'}));
}

// The window has the focus at both steps, so comparing the focus from step to step would miss the
// loss. The device has to notice the event itself, or D would stay held.
TEST_F(KeyboardTest, FocusLostAndRegainedBetweenStepsReleasesHeldKeys) {
    PushKey(SDL_SCANCODE_D, true);
    Step();
    window.SendFocus(false);
    window.SendFocus(true); // the release of D went to another window
    Step();
    EXPECT_EQ(keyboard->Query(2, 'D'), 0);
    Tap(SDL_SCANCODE_F);
    Step();
    EXPECT_EQ(Drain(), (std::vector<int>{'F'}));
}

// The hook answers 1 for activation and 0 for other messages. Deactivation also discards the G
// that was waiting, so after reactivation only the new tap is queued.
TEST_F(KeyboardTest, HookAnswersActivationOnly) {
    PushKey(SDL_SCANCODE_G, true);
    EXPECT_EQ(keyboard->GetMessageHook(), keyboard.get());
    EXPECT_EQ(keyboard->OnMessage(ZMsg::KeyDown, 0, 0), 0);
    EXPECT_EQ(keyboard->OnMessage(ZMsg::ActivateApp, 0, 0), 1);
    Step();
    EXPECT_EQ(keyboard->Query(2, 'G'), 0);
    EXPECT_EQ(keyboard->OnMessage(ZMsg::ActivateApp, 1, 0), 1);
    Tap(SDL_SCANCODE_G);
    Step();
    EXPECT_EQ(Drain(), (std::vector<int>{'G'}));
}

TEST(KeyboardWithoutWindow, ExistsAndReportsNothing) {
    ZDirectInputDescriptor descriptor;
    std::unique_ptr<ZInputDevice> keyboard(descriptor.Create("KEYBOARD", nullptr));
    ASSERT_NE(keyboard, nullptr);
    PushKey(SDL_SCANCODE_A, true);
    keyboard->Update(ZTimeGetTime());
    EXPECT_EQ(keyboard->Query(2, 'A'), 0);
    EXPECT_EQ(keyboard->Query(3, 0), 0);
    EXPECT_EQ(keyboard->GetMessageHook()->OnMessage(ZMsg::ActivateApp, 1, 0), 1);
    // Nothing has taken the pushed key out of SDL's queue, which the whole program shares; it must
    // not reach a later test.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

TEST(DirectInputDescriptor, NamesModesAndKinds) {
    ZDirectInputDescriptor descriptor;
    EXPECT_STREQ(descriptor.GetName(), "DirectInput");
    // The names lie one after another, each ended by a zero byte: "Keyboard" takes 9 bytes, so
    // "Mouse" starts at 9, and its 6 bytes put the end of the list at 15.
    const char* modes = descriptor.GetModeList();
    EXPECT_STREQ(modes, "Keyboard");
    EXPECT_STREQ(modes + 9, "Mouse");
    EXPECT_STREQ(modes + 15, "");
    EXPECT_EQ(descriptor.GetMessageHook(), nullptr);
    EXPECT_EQ(descriptor.Query(2, -1), 0);
    EXPECT_EQ(descriptor.Create("joystick", nullptr), nullptr);
    EXPECT_EQ(descriptor.Create("", nullptr), nullptr);
    std::unique_ptr<ZInputDevice> mouse(descriptor.Create("Mouse", nullptr));
    EXPECT_NE(mouse, nullptr);
    EXPECT_EQ(mouse->GetName(), nullptr);
}

} // namespace
