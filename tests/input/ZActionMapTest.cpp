/*
 * Feeds key binding texts to the action map and checks the actions and states it makes of them. A
 * test reads a text, sets the answers of two fake devices and calls UpdateActions, after which
 * GetActionState gives each action's state for that step. The state is made of two bits: 1 for
 * down in this step, 2 for down in the step before, so a press runs through 1, 3, 2 and 0. Further
 * tests cover which owner may see the states, and the last one puts a real keyboard device behind
 * the map.
 */
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "foundation/ZDiskFile.h"
#include "platform/ZClock.h"
#include "platform/ZMessages.h"
#include "platform/ZSdlWindow.h"
#include "plugin/input/ZDirectInputDescriptor.h"
#include "tests/input/InputTestSupport.h"
#include "tests/support/TestSupport.h"
#include "ui/ZActionMap.h"

namespace {

// A device whose answers the test sets.
class FakeDevice : public ZInputDevice {
  public:
    int32_t Query(int32_t kind, int32_t index) override {
        // A pair the test has not set answers 0, the same as a key that is up, and looking it up
        // adds no entry.
        auto it = values.find({kind, index});
        return it == values.end() ? 0 : it->second;
    }
    // Keyed by kind and index: {2, 87} is the state of key 87 and {1, 1} is mouse button 1.
    std::map<std::pair<int32_t, int32_t>, int32_t> values;
};

// Stand-ins for objects: the map only compares their addresses.
ZObjBase* Object(int n) {
    // Valid for n from 0 to 15. Each n has an address of its own, but there is no object behind
    // it, so it must not be dereferenced.
    static char objects[16];
    return reinterpret_cast<ZObjBase*>(&objects[n]);
}

class ActionMapTest : public testing::Test {
  protected:
    void SetUp() override { map.SetDevices(&keyboard, &mouse); }
    void Read(const std::string& text) {
        ZMemFile file(text.data(), static_cast<int32_t>(text.size()));
        ASSERT_EQ(map.ReadActionMap(&file), 0);
    }
    // The final 1 asks as a script does, which works whoever owns the input, so tests of plain
    // states need no owner.
    int32_t State(const char* name) { return map.GetActionState(nullptr, name, 1); }

    FakeDevice keyboard;
    FakeDevice mouse;
    ZActionMap map;
};

// As the key configuration screen writes it.
const char kKeyset[] = "6 \n"
                       "Escape {key keystate 27} \n"
                       "Console {key keystate 96} \n"
                       "Forward {key keystate 87} {mouse button 1} \n"
                       "Heading \n"
                       "Click {mouse button 0} \n"
                       "Map {KEY KeyState 77} {Mouse BUTTON 2} \n"
                       "\n";

// The leading 6 counts action lines, and Heading is one of them although it has no bindings. A
// null device marks the first unused binding, as in slot 2 of Forward, which has two.
TEST_F(ActionMapTest, ReadsTheKeysetFormat) {
    Read(kKeyset);
    ASSERT_EQ(map.ActionCount(), 6);
    const ZActionMap::Action* forward = map.FindAction("Forward");
    ASSERT_NE(forward, nullptr);
    EXPECT_STREQ(forward->name, "Forward");
    EXPECT_EQ(forward->bindings[0].device, &keyboard);
    EXPECT_EQ(forward->bindings[0].kind, ZActionMap::KeyState);
    EXPECT_EQ(forward->bindings[0].index, 87);
    EXPECT_EQ(forward->bindings[1].device, &mouse);
    EXPECT_EQ(forward->bindings[1].kind, ZActionMap::Button);
    EXPECT_EQ(forward->bindings[1].index, 1);
    EXPECT_EQ(forward->bindings[2].device, nullptr);
    const ZActionMap::Action* heading = map.FindAction("Heading");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->bindings[0].device, nullptr);
    const ZActionMap::Action* mapAction = map.FindAction("Map");
    ASSERT_NE(mapAction, nullptr);
    EXPECT_EQ(mapAction->bindings[0].device, &keyboard) << "device words ignore case";
    EXPECT_EQ(mapAction->bindings[1].kind, ZActionMap::Button) << "kind words ignore case";
    EXPECT_EQ(mapAction->bindings[1].index, 2);
    EXPECT_EQ(map.FindAction("map"), nullptr) << "names are exact";
    EXPECT_STREQ(map.ActionAt(0).name, "Escape");
}

// One binding that is down is enough. When the mouse button goes up and the key goes down in the
// same step, Forward counts as held on and gives 3, not a new press. With both up it gives 2. An
// unknown or null name gives 0.
TEST_F(ActionMapTest, StatesFollowAnyBinding) {
    Read(kKeyset);
    map.UpdateActions(1 / 60.f, 1);
    EXPECT_EQ(State("Forward"), 0);
    mouse.values[{1, 1}] = 1;
    map.UpdateActions(1 / 60.f, 1);
    EXPECT_EQ(State("Forward"), 1);
    mouse.values[{1, 1}] = 0;
    keyboard.values[{2, 87}] = 1;
    map.UpdateActions(1 / 60.f, 1);
    EXPECT_EQ(State("Forward"), 3);
    keyboard.values[{2, 87}] = 0;
    map.UpdateActions(1 / 60.f, 1);
    EXPECT_EQ(State("Forward"), 2);
    EXPECT_EQ(State("Nothing"), 0);
    EXPECT_EQ(State(nullptr), 0);
}

// The text to read, the number of actions it must leave, and a label printed on failure.
struct BadKeyset {
    const char* what;
    const char* text;
    int32_t actions;
};

// The count in the text is an upper limit, and the data may end sooner: 40 with two lines gives
// two actions, 1 with two lines gives one. A line whose binding is cut off still makes its action.
// Reading reports success in all these cases. They share one map, since each reading replaces the
// last.
TEST_F(ActionMapTest, BadCountsAndLinesAreBounded) {
    const BadKeyset cases[] = {
        {"count beyond the data", "40\nA {key keystate 65} \nB {key keystate 66} \n", 2},
        {"huge count", "2147483647\nA {key keystate 65} \n", 1},
        {"negative count", "-5\nA {key keystate 65} \n", 0},
        {"no count", "", 0},
        {"count only", "3", 0},
        {"more actions than counted", "1\nA {key keystate 65} \nB {key keystate 66} \n", 1},
        {"binding cut off", "2\nA {key\n", 1},
    };
    for (const BadKeyset& c : cases) {
        Read(c.text);
        EXPECT_EQ(map.ActionCount(), c.actions) << c.what;
    }
    // Here both the count and the lines exceed the map's own limit, so MaxActions alone decides
    // the result.
    std::string many = std::to_string(ZActionMap::MaxActions + 100) + "\n";
    for (int i = 0; i < ZActionMap::MaxActions + 100; ++i)
        many += "A" + std::to_string(i) + " {key keystate 65} \n";
    Read(many);
    EXPECT_EQ(map.ActionCount(), ZActionMap::MaxActions);
}

// An action keeps four bindings, and the fifth is passed over without upsetting the next line. The
// long name is cut to 31 characters, and the binding behind it is still read.
TEST_F(ActionMapTest, ExtraBindingsAndLongNamesAreCut) {
    Read("2\nFive {key keystate 1} {key keystate 2} {key keystate 3} {key keystate 4} "
         "{key keystate 5} \n"
         "AnActionNameFarLongerThanThirtyOneBytes {mouse button 0} \n");
    const ZActionMap::Action* five = map.FindAction("Five");
    ASSERT_NE(five, nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(five->bindings[i].index, i + 1);
    EXPECT_EQ(map.ActionCount(), 2);
    EXPECT_EQ(std::string(map.ActionAt(1).name), "AnActionNameFarLongerThanThirty");
    EXPECT_EQ(map.ActionAt(1).bindings[0].device, &mouse);
}

// The unknown device takes slot 0 with a null device, and the keyboard binding goes to slot 1.
// Updating stops at the first null device, so key 32 being down leaves Jump at 0.
TEST_F(ActionMapTest, UnknownDeviceEndsTheBindingsThatCount) {
    Read("1\nJump {pad button 3} {key keystate 32} \n");
    const ZActionMap::Action* jump = map.FindAction("Jump");
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(jump->bindings[0].device, nullptr);
    EXPECT_EQ(jump->bindings[0].kind, ZActionMap::Button);
    EXPECT_EQ(jump->bindings[1].device, &keyboard);
    keyboard.values[{2, 32}] = 1;
    map.UpdateActions(0.1f, 1);
    EXPECT_EQ(State("Jump"), 0);
}

// Loading returns 0 on success and 1 when the file is missing. A failed load also clears the
// actions of the earlier one, so no old bindings stay active.
TEST_F(ActionMapTest, LoadsFromDiskAndEmptiesWithoutFile) {
    dusk::test::TempDir dir;
    dusk::test::ScopedChdir in(dir.Path());
    ASSERT_TRUE(dusk::test::WriteFile("data/misc/keyset.txt", kKeyset));
    EXPECT_EQ(map.LoadActionMap("data/misc/keyset.txt"), 0);
    EXPECT_EQ(map.ActionCount(), 6);
    EXPECT_EQ(map.LoadActionMap("data/misc/missing.txt"), 1);
    EXPECT_EQ(map.ActionCount(), 0);
    EXPECT_EQ(map.FindAction("Forward"), nullptr);
}

TEST_F(ActionMapTest, ReloadingReplacesTheMap) {
    Read(kKeyset);
    Read("1\nTalk {key keystate 84} \n");
    EXPECT_EQ(map.ActionCount(), 1);
    EXPECT_EQ(map.FindAction("Forward"), nullptr);
    EXPECT_NE(map.FindAction("Talk"), nullptr);
}

// A change of owner hides the actions until the next UpdateActions, so the key press that caused
// the change cannot also act on the new owner. The states themselves run on: key 77 stays down
// throughout, so the new owner first sees 3, not 1.
TEST_F(ActionMapTest, OnlyTheCurrentOwnerSeesActions) {
    Read(kKeyset);
    map.SetScriptOwner(Object(0));
    keyboard.values[{2, 77}] = 1;
    map.UpdateActions(0.1f, 1);
    EXPECT_EQ(map.CurrentOwner(), Object(0));
    EXPECT_EQ(map.GetActionState(Object(0), "Map", 0), 1);
    EXPECT_EQ(map.GetActionState(Object(1), "Map", 0), 0);
    EXPECT_EQ(map.GetActionState(Object(1), "Map", 1), 1) << "scripts always see the actions";

    ASSERT_EQ(map.PushInputOwner(Object(1)), 1);
    // For the rest of the step nobody sees action input, whoever asks.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(map.GetActionState(Object(i), "Map", 0), 0);
    EXPECT_EQ(map.GetActionState(nullptr, "Map", 0), 0);
    map.UpdateActions(0.1f, 1);
    EXPECT_EQ(map.GetActionState(Object(1), "Map", 0), 3);
    EXPECT_EQ(map.GetActionState(Object(0), "Map", 0), 0);

    // Popping also takes effect for the old owner only after an update.
    map.PopInputOwner();
    EXPECT_EQ(map.GetActionState(Object(1), "Map", 0), 0);
    map.UpdateActions(0.1f, 1);
    EXPECT_EQ(map.GetActionState(Object(0), "Map", 0), 3);
    map.PopInputOwner(); // the bottom entry stays
    EXPECT_EQ(map.Depth(), 0);
}

// Depth counts the entries pushed above the bottom one and stops at 10. The refused push returns 0
// and leaves Object(10) as the owner.
TEST_F(ActionMapTest, OwnerStackRefusesAnEleventhEntry) {
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(map.PushInputOwner(Object(i)), 1);
    EXPECT_EQ(map.PushInputOwner(Object(11)), 0);
    map.UpdateActions(0.1f, 1);
    EXPECT_EQ(map.CurrentOwner(), Object(10));
    EXPECT_EQ(map.Depth(), 10);
}

// The second argument decides whether game time moves. Both steps add to the real clock, 0.25 +
// 0.25 = 0.5, but only the first adds to the game clock, 5 + 0.25 = 5.25.
TEST_F(ActionMapTest, ClocksAdvanceWithTheStep) {
    float real = 0, game = 5;
    map.UpdateActions(0.25f, 1, &real, &game);
    map.UpdateActions(0.25f, 0, &real, &game);
    EXPECT_FLOAT_EQ(real, 0.5f);
    EXPECT_FLOAT_EQ(game, 5.25f);
}

// The real keyboard behind the map: the H key held over two steps.
TEST(ActionMapWithKeyboard, HeldKeyGoesOneThreeTwoZero) {
    // Declared before the keyboard so that it is destroyed after it, as the device was created on
    // this window.
    InputWindow window;
    ZDirectInputDescriptor descriptor;
    std::unique_ptr<ZInputDevice> keyboard(
        descriptor.Create("keyboard", ZWindowFromSdl(window.Get())));
    // The window is hidden, so focus and activation are given to the device by hand before the
    // first step.
    window.SendFocus(true);
    keyboard->GetMessageHook()->OnMessage(ZMsg::ActivateApp, 1, 0);
    ZActionMap map;
    map.SetDevices(keyboard.get(), nullptr);
    ZMemFile file("1\nHelp {key keystate 72} \n", 25);
    map.ReadActionMap(&file);
    ASSERT_EQ(map.ActionCount(), 1);
    // The device must be updated before the map, or the map would work from the key states of the
    // step before.
    auto step = [&] {
        keyboard->Update(ZTimeGetTime());
        map.UpdateActions(1 / 60.f, 1);
        return map.GetActionState(nullptr, "Help", 1);
    };
    EXPECT_EQ(step(), 0);
    PushKey(SDL_SCANCODE_H, true);
    EXPECT_EQ(step(), 1);
    EXPECT_EQ(step(), 3);
    PushKey(SDL_SCANCODE_H, false);
    EXPECT_EQ(step(), 2);
    EXPECT_EQ(step(), 0);
}

} // namespace
