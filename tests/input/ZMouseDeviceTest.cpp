/*
 * Drives the mouse device with injected motion, button and wheel events and reads back what one
 * step reports. Update gathers what came in since the previous step; Query kind 0 then gives the
 * movement, with index 1 across and 2 down, and kind 1 the buttons. Movement lasts for one step,
 * while a button stays down until it is released, the focus is lost or an activation message
 * arrives.
 */
#include <memory>

#include <gtest/gtest.h>

#include "platform/ZClock.h"
#include "platform/ZMessages.h"
#include "platform/ZSdlWindow.h"
#include "plugin/input/ZDirectInputDescriptor.h"
#include "plugin/input/ZMouseDevice.h"
#include "tests/input/InputTestSupport.h"

namespace {

class MouseTest : public testing::Test {
  protected:
    void SetUp() override {
        mouse.reset(
            static_cast<ZMouseDevice*>(descriptor.Create("mouse", ZWindowFromSdl(window.Get()))));
        ASSERT_NE(mouse, nullptr);
        ASSERT_NE(mouse->Source(), nullptr);
        // The window gains the focus and the application tells its hooks.
        window.SendFocus(true);
        mouse->OnMessage(ZMsg::ActivateApp, 1, 0);
    }
    void Step() { mouse->Update(ZTimeGetTime()); }

    // Destroyed last, after the mouse that was made for it.
    InputWindow window;
    ZDirectInputDescriptor descriptor;
    std::unique_ptr<ZMouseDevice> mouse;
};

// The sums are 3 + 4 + 0 = 7 across and -2 + 0 - 5 = -7 down. The other indices of kind 0 report
// nothing.
TEST_F(MouseTest, MotionIsSummedPerStep) {
    PushMotion(3, -2);
    PushMotion(4, 0);
    PushMotion(0, -5);
    Step();
    EXPECT_EQ(mouse->Query(0, 1), 7);
    EXPECT_EQ(mouse->Query(0, 2), -7);
    EXPECT_EQ(mouse->Query(0, 0), 0);
    EXPECT_EQ(mouse->Query(0, 3), 0);
    Step();
    EXPECT_EQ(mouse->Query(0, 1), 0) << "movement is since the previous step";
    EXPECT_EQ(mouse->Query(0, 2), 0);
}

// Across, 100 - 100 gives 0; down, 100 times 2 gives 200. A lost motion event would change a sum,
// and a lost record could swallow the click.
TEST_F(MouseTest, FastMotionIsNotLostBetweenPolls) {
    // Far more motion events than the buffer has records, with a click in the middle.
    for (int i = 0; i < 100; ++i)
        PushMotion(1, 2);
    PushButton(SDL_BUTTON_LEFT, true);
    for (int i = 0; i < 100; ++i)
        PushMotion(-1, 0);
    Step();
    EXPECT_EQ(mouse->Query(0, 1), 0);
    EXPECT_EQ(mouse->Query(0, 2), 200);
    EXPECT_EQ(mouse->Query(1, 0), 1);
}

// SDL numbers the middle button 2 and the right one 3, but here right is 1 and middle is 2, so the
// index is not simply SDL's number less one.
TEST_F(MouseTest, ButtonsZeroToThree) {
    const std::pair<uint8_t, int> buttons[] = {
        {SDL_BUTTON_LEFT, 0}, {SDL_BUTTON_RIGHT, 1}, {SDL_BUTTON_MIDDLE, 2}, {SDL_BUTTON_X1, 3}};
    for (auto [sdl, index] : buttons) {
        PushButton(sdl, true);
        Step();
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(mouse->Query(1, b), b == index ? 1 : 0) << "button " << b;
        PushButton(sdl, false);
        Step();
        EXPECT_EQ(mouse->Query(1, index), 0);
    }
    // A fifth button has no index. It must not show up under another one, nor under -1 or 4, which
    // are out of range.
    PushButton(SDL_BUTTON_X2, true);
    Step();
    for (int b = -1; b < 5; ++b)
        EXPECT_EQ(mouse->Query(1, b), 0);
}

TEST_F(MouseTest, WheelMovesNothingQueryReports) {
    PushWheel(2);
    Step();
    // Two notches at 120 each, the unit Windows uses for a wheel notch.
    EXPECT_EQ(mouse->Wheel(), 240);
    for (int kind = 0; kind < 4; ++kind)
        for (int index = -2; index < 5; ++index)
            EXPECT_EQ(mouse->Query(kind, index), 0) << kind << "," << index;
}

TEST_F(MouseTest, ActivationClearsMotionAndButtons) {
    PushButton(SDL_BUTTON_RIGHT, true);
    PushMotion(5, 5);
    Step();
    EXPECT_EQ(mouse->OnMessage(ZMsg::MouseMove, 0, 0), 0);
    // Clears at once: the queries below see it without another step.
    EXPECT_EQ(mouse->OnMessage(ZMsg::ActivateApp, 1, 0), 1);
    EXPECT_EQ(mouse->Query(1, 1), 0);
    EXPECT_EQ(mouse->Query(0, 1), 0);
    EXPECT_EQ(mouse->OnMessage(ZMsg::ActivateApp, 0, 0), 1);
    PushMotion(5, 5);
    Step();
    EXPECT_EQ(mouse->Query(0, 1), 0) << "an unacquired mouse reads nothing";
}

// No release is sent, and the focus is back before the step runs, so the button can only be
// cleared by the loss itself. The second press shows that the device works on afterwards.
TEST_F(MouseTest, LostInputReleasesButtons) {
    PushButton(SDL_BUTTON_LEFT, true);
    Step();
    window.SendFocus(false);
    window.SendFocus(true);
    Step();
    EXPECT_EQ(mouse->Query(1, 0), 0);
    PushButton(SDL_BUTTON_LEFT, true);
    Step();
    EXPECT_EQ(mouse->Query(1, 0), 1);
}

// The 9 of the previous step must not be reported again when a step reads nothing.
TEST_F(MouseTest, StepWithoutFocusHasNoMotion) {
    PushMotion(9, 0);
    Step();
    ASSERT_EQ(mouse->Query(0, 1), 9);
    window.SendFocus(false);
    Step();
    EXPECT_EQ(mouse->Query(0, 1), 0);
}

} // namespace
