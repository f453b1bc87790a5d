// Display events to engine messages, one table row per kind of event.
#include <SDL.h>
#include <string>
#include <vector>

#include <ostream>

#include <gtest/gtest.h>

#include "platform/ZEventTranslate.h"
#include "platform/ZMessages.h"

namespace {

// One message the translator should write. The test compares the three fields one by one, and
// lParam is signed because packed coordinates and the key-release bits can make it negative.
struct Expect {
    uint32_t message;
    uint32_t wParam;
    int32_t lParam;
};

// One row of the table: an input event and the messages it should give, in order. An empty list
// means the event must give no message, so the translator has to return 0.
struct TranslateCase {
    const char* name;
    SDL_Event event;
    std::vector<Expect> messages;
};

// GoogleTest finds this operator through the type's namespace and uses it to print a failing row.
// Without it the struct would be shown as raw bytes.
std::ostream& operator<<(std::ostream& out, const TranslateCase& c) {
    return out << c.name;
}

SDL_Event WindowEvent(uint8_t kind, int32_t a = 0, int32_t b = 0) {
    // The braces zero the event, so fields a builder leaves alone have a known value. The other
    // builders below rely on the same thing.
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = kind;
    e.window.data1 = a;
    e.window.data2 = b;
    return e;
}

// A nonzero repeat marks a key that is being held down, which should show up as bit 30 of lParam.
// The defaults give a first press with no modifier.
SDL_Event Key(uint32_t type, SDL_Keycode sym, uint16_t mod = 0, uint8_t repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    return e;
}

SDL_Event Text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // The event holds its text in a fixed array, so the copy is bounded by that array and is
    // terminated. A longer text would be cut here, before the translator sees it.
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    return e;
}

// The state is SDL's mask of the buttons held during the move, not a single button number as in
// Button below.
SDL_Event Motion(int32_t x, int32_t y, uint32_t state) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.state = state;
    return e;
}

SDL_Event Button(uint32_t type, uint8_t button, int32_t x, int32_t y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event Wheel(int32_t y) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    // A fixed pointer position, so the wheel rows can expect PackXY(5, 6) without passing
    // coordinates.
    e.wheel.mouseX = 5;
    e.wheel.mouseY = 6;
    return e;
}

// The lParam of a key release: bits 31 and 30 set and a count of 1 in the low bits, so 0x80000000
// + 0x40000000 + 1. The cast is needed because the value is above the largest int32_t.
constexpr int32_t Released = static_cast<int32_t>(0xC0000001u);

class ZTranslate : public testing::TestWithParam<TranslateCase> {};

} // namespace

TEST_P(ZTranslate, GivesTheEngineMessages) {
    // Room for four messages, while the longest rows expect two, so a surplus message shows up in
    // the count instead of being cut off.
    ZMessage out[4];
    int32_t n = ZTranslateEvent(GetParam().event, nullptr, out, 4);
    const auto& want = GetParam().messages;
    // This has to stop the test: the loop below indexes want by n, and a larger n would read past
    // the end of the row's list.
    ASSERT_EQ(n, static_cast<int32_t>(want.size()));
    for (int32_t i = 0; i < n; ++i) {
        EXPECT_EQ(out[i].message, want[i].message) << i;
        EXPECT_EQ(out[i].wParam, want[i].wParam) << i;
        EXPECT_EQ(out[i].lParam, want[i].lParam) << i;
    }
}

// The expected numbers follow bit positions: a held key adds 1 << 30 to the count of 1, and Alt
// adds 1 << 29. The wheel's turn sits in the upper half of wParam at 120 a step, so two steps
// toward the user are -240, which is 0xFF10 in sixteen bits. The lambda makes each row's name part
// of the test name, so names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Events, ZTranslate,
    testing::Values(
        TranslateCase{"Exposed", WindowEvent(SDL_WINDOWEVENT_EXPOSED), {{ZMsg::Paint, 0, 0}}},
        TranslateCase{"Moved",
                      WindowEvent(SDL_WINDOWEVENT_MOVED, 120, 80),
                      {{ZMsg::Move, 0, ZMsg::PackXY(120, 80)}}},
        TranslateCase{"MovedOffScreen",
                      WindowEvent(SDL_WINDOWEVENT_MOVED, -20, -3),
                      {{ZMsg::Move, 0, ZMsg::PackXY(-20, -3)}}},
        TranslateCase{"Resized",
                      WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600),
                      {{ZMsg::Size, ZMsg::SizeRestored, ZMsg::PackXY(800, 600)}}},
        TranslateCase{"Minimized",
                      WindowEvent(SDL_WINDOWEVENT_MINIMIZED),
                      {{ZMsg::Size, ZMsg::SizeMinimized, 0}}},
        TranslateCase{"FocusGained",
                      WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED),
                      {{ZMsg::ActivateApp, 1, 0}, {ZMsg::SetFocus, 0, 0}}},
        TranslateCase{"FocusLost",
                      WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST),
                      {{ZMsg::KillFocus, 0, 0}, {ZMsg::ActivateApp, 0, 0}}},
        TranslateCase{"Close", WindowEvent(SDL_WINDOWEVENT_CLOSE), {{ZMsg::Close, 0, 0}}},
        TranslateCase{"Entered", WindowEvent(SDL_WINDOWEVENT_ENTER), {}},
        TranslateCase{"Letter", Key(SDL_KEYDOWN, SDLK_a), {{ZMsg::KeyDown, 'A', 1}}},
        TranslateCase{
            "LetterHeld", Key(SDL_KEYDOWN, SDLK_a, 0, 1), {{ZMsg::KeyDown, 'A', 1 | (1 << 30)}}},
        TranslateCase{"LetterUp", Key(SDL_KEYUP, SDLK_a), {{ZMsg::KeyUp, 'A', Released}}},
        TranslateCase{"Escape",
                      Key(SDL_KEYDOWN, SDLK_ESCAPE),
                      {{ZMsg::KeyDown, 0x1B, 1}, {ZMsg::Char, 0x1B, 1}}},
        TranslateCase{"Enter",
                      Key(SDL_KEYDOWN, SDLK_RETURN),
                      {{ZMsg::KeyDown, 0x0D, 1}, {ZMsg::Char, 0x0D, 1}}},
        TranslateCase{"Arrow", Key(SDL_KEYDOWN, SDLK_LEFT), {{ZMsg::KeyDown, 0x25, 1}}},
        TranslateCase{"FunctionKey", Key(SDL_KEYDOWN, SDLK_F5), {{ZMsg::KeyDown, 0x74, 1}}},
        TranslateCase{"AltF4",
                      Key(SDL_KEYDOWN, SDLK_F4, KMOD_LALT),
                      {{ZMsg::SysKeyDown, 0x73, 1 | (1 << 29)}}},
        TranslateCase{"UnknownKey", Key(SDL_KEYDOWN, SDLK_AC_BACK), {}},
        TranslateCase{"Text", Text("hi"), {{ZMsg::Char, 'h', 1}, {ZMsg::Char, 'i', 1}}},
        // Composed Korean belongs to the input-method device.
        TranslateCase{"KoreanText", Text("\xED\x95\x9C"), {}},
        TranslateCase{"MouseMove",
                      Motion(10, 20, SDL_BUTTON_LMASK),
                      {{ZMsg::MouseMove, 0x01, ZMsg::PackXY(10, 20)}}},
        TranslateCase{"RightButton",
                      Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 3, 4),
                      {{ZMsg::RButtonDown, 0x02, ZMsg::PackXY(3, 4)}}},
        TranslateCase{"LeftButtonUp",
                      Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 3, 4),
                      {{ZMsg::LButtonUp, 0, ZMsg::PackXY(3, 4)}}},
        TranslateCase{"SideButton", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 3, 4), {}},
        TranslateCase{"WheelAway", Wheel(1), {{ZMsg::MouseWheel, 120u << 16, ZMsg::PackXY(5, 6)}}},
        TranslateCase{
            "WheelToward", Wheel(-2), {{ZMsg::MouseWheel, 0xFF10u << 16, ZMsg::PackXY(5, 6)}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZTranslate, NeverWritesPastTheRoom) {
    ZMessage out[1] = {};
    // Gaining focus gives two messages, but there is room for one. The first is written, the
    // second is dropped, and the result counts what was written, not what was wanted.
    EXPECT_EQ(ZTranslateEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), nullptr, out, 1), 1);
    EXPECT_EQ(out[0].message, ZMsg::ActivateApp);
    // With no room, eight letters still give 0.
    EXPECT_EQ(ZTranslateEvent(Text("abcdefgh"), nullptr, out, 0), 0);
}

TEST(ZTranslate, PackedCoordinatesReadBackSigned) {
    // The first coordinate goes in the low sixteen bits and the second in the high ones. -20 is
    // stored there as 0xFFEC, so a reader that did not extend the sign would hand back 65516.
    int32_t packed = ZMsg::PackXY(-20, 700);
    EXPECT_EQ(ZMsg::LowWord(packed), -20);
    EXPECT_EQ(ZMsg::HighWord(packed), 700);
}
