/*
 * Loads the input plug-in with dlopen, looks up its enumeration function and works the devices
 * only through the interface that function hands out. The fixture opens the library before a test,
 * owns the created devices and destroys them before the library is closed. One test checks which
 * descriptors and devices exist, one injects events through the program's own SDL, and one lets
 * xdotool type and move the mouse in a real window. The last two follow the same path: the event
 * is delivered, the keyboard or mouse is updated to the present time, and Query reads the result.
 */
#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "devices/ZDevice.h"
#include "platform/ZClock.h"
#include "platform/ZMessages.h"
#include "platform/ZSdlWindow.h"
#include "tests/input/InputTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

// The plug-in as the game loads it: its event watches live in the library, the events come from
// the program's own SDL.
class InputPlugin : public testing::Test {
  protected:
    void SetUp() override {
        std::string path = dusk::test::BinDir() + "/libgrelmark.so";
        // RTLD_NOW resolves the library's functions here, so a missing one fails this check
        // instead of ending the program at a later call.
        library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        enumerate = reinterpret_cast<ZEnumInputDevicesFn>(dlsym(library, "ZEnumInputDevices"));
        ASSERT_NE(enumerate, nullptr);
    }
    void TearDown() override {
        // Devices go before the library that holds their code.
        devices.clear();
        // Null when dlopen failed: a fatal failure in SetUp skips the test body, but TearDown
        // still runs.
        if (library)
            dlclose(library);
    }
    // The fixture keeps ownership; the returned pointer is good until TearDown. A refused kind
    // gives null and is not stored. The descriptor itself is not checked, so the number must be
    // one that enumerate answers, 0 or 1.
    ZInputDevice* Make(int descriptor, const char* kind, SDL_Window* window) {
        ZInputDevice* d = enumerate(descriptor)->Create(kind, ZWindowFromSdl(window));
        if (d)
            devices.emplace_back(d);
        return d;
    }

    void* library = nullptr;
    ZEnumInputDevicesFn enumerate = nullptr;
    std::vector<std::unique_ptr<ZInputDevice>> devices;
};

// Numbers on either side of 0 and 1 give null, so a caller can count up until null. Device kinds
// are matched without regard to case, and the IME is not a kind of the first descriptor.
TEST_F(InputPlugin, ListsDirectInputThenIme) {
    ASSERT_NE(enumerate(0), nullptr);
    ASSERT_NE(enumerate(1), nullptr);
    EXPECT_EQ(enumerate(2), nullptr);
    EXPECT_EQ(enumerate(-1), nullptr);
    EXPECT_STREQ(enumerate(0)->GetName(), "DirectInput");
    EXPECT_STREQ(enumerate(1)->GetName(), "Ime");
    EXPECT_EQ(enumerate(0), enumerate(0)) << "descriptors are built once";
    InputWindow window;
    EXPECT_NE(Make(0, "KeyBoard", window.Get()), nullptr);
    EXPECT_NE(Make(0, "MOUSE", window.Get()), nullptr);
    EXPECT_EQ(Make(0, "ime", window.Get()), nullptr);
    EXPECT_NE(Make(1, "", window.Get()), nullptr);
}

TEST_F(InputPlugin, InjectedEventsCrossThePluginBoundary) {
    InputWindow window;
    ZInputDevice* keyboard = Make(0, "keyboard", window.Get());
    window.SendFocus(true);
    // No application runs here to pass the activation on, so the test calls the hook itself.
    keyboard->GetMessageHook()->OnMessage(ZMsg::ActivateApp, 1, 0);
    ZInputDevice* ime = Make(1, "", window.Get());
    ime->Reset();
    PushKey(SDL_SCANCODE_K, true);
    PushTextEditing(Utf8(u8"한"));
    keyboard->Update(ZTimeGetTime());
    EXPECT_EQ(keyboard->Query(2, 'K'), 1);
    EXPECT_EQ(keyboard->Query(3, 0), 'K');
    // The IME is not updated in this test: the text being composed reaches it as the event is
    // delivered. The syllable is C7 D1 in EUC-KR, and with the first byte lowest that reads
    // 0xD1C7.
    EXPECT_EQ(ime->Query(3, -2), 0xD1C7);
}

// Asks again in each round, because the window system may delay or ignore a request for the focus.
// Gives up after 200 rounds of 10 ms, about two seconds.
bool WaitForFocus(SDL_Window* window) {
    for (int i = 0; i < 200; ++i) {
        SDL_PumpEvents();
        if (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS)
            return true;
        SDL_RaiseWindow(window);
        SDL_SetWindowInputFocus(window);
        SDL_Delay(10);
    }
    return false;
}

// Pumps for a while so that everything the server sends passes the watches, and hands typed
// plain characters to the IME's hook as character messages, the way the application does.
void PumpFor(uint32_t ms, ZInputDevice* ime = nullptr) {
    uint32_t end = SDL_GetTicks() + ms;
    // The signed difference stays right when the tick counter wraps: with end at 5 and the clock
    // at 0xFFFFFFFB it is 10, so the loop goes on.
    while (static_cast<int32_t>(end - SDL_GetTicks()) > 0) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type != SDL_TEXTINPUT || !ime)
                continue;
            for (const char* p = e.text.text; *p; ++p) {
                auto c = static_cast<unsigned char>(*p);
                // Keeps printable ASCII only. The bytes of a longer UTF-8 sequence are 0x80 or
                // above, so a syllable is not passed on as broken single characters.
                if (c >= 0x20 && c < 0x80)
                    ime->GetMessageHook()->OnMessage(ZMsg::Char, c, 1);
            }
        }
        SDL_Delay(5);
    }
}

TEST_F(InputPlugin, TypingIntoARealWindow) {
    InputWindow window(true);
    ASSERT_TRUE(WaitForFocus(window.Get())) << "the test window never got the focus";
    ZInputDevice* keyboard = Make(0, "keyboard", window.Get());
    ZInputDevice* mouse = Make(0, "mouse", window.Get());
    ZInputDevice* ime = Make(1, "", window.Get());
    ime->Reset();
    keyboard->Reset();
    PumpFor(50);
    keyboard->Update(ZTimeGetTime());

    // Up is pressed but not released, so that it is still held when the state is read below.
    ASSERT_EQ(std::system("xdotool key --delay 15 h shift+1 a keydown Up"), 0);
    PumpFor(150, ime);
    keyboard->Update(ZTimeGetTime());
    std::vector<int> codes;
    for (int c; (c = keyboard->Query(3, 0)) != 0;)
        codes.push_back(c);
    // The keyboard reports keys and the IME reports text: h is 'H' here but 'h' there, and Shift
    // (129) and Up (147) appear only in this list.
    EXPECT_EQ(codes, (std::vector<int>{'H', 129, '!', 'A', 147}));
    EXPECT_EQ(keyboard->Query(2, 147), 1) << "Up is held";
    EXPECT_EQ(keyboard->Query(2, 'H'), 0);
    std::vector<int> typed;
    for (int c; (c = ime->Query(3, 0)) != 0;)
        typed.push_back(c);
    EXPECT_EQ(typed, (std::vector<int>{'h', '!', 'a'}));

    ASSERT_EQ(std::system("xdotool keyup Up mousedown 3"), 0);
    PumpFor(150);
    keyboard->Update(ZTimeGetTime());
    mouse->Update(ZTimeGetTime());
    EXPECT_EQ(keyboard->Query(2, 147), 0);
    EXPECT_EQ(mouse->Query(1, 1), 1) << "the right button is button 1";
    ASSERT_EQ(std::system("xdotool mouseup 3"), 0);
    PumpFor(150);
    mouse->Update(ZTimeGetTime());
    EXPECT_EQ(mouse->Query(1, 1), 0);

    // Looking around: relative motion while the window has the focus.
    EXPECT_TRUE(SDL_GetRelativeMouseMode());
    // The "--" ends xdotool's options; without it -7 would be taken for one.
    ASSERT_EQ(std::system("xdotool mousemove_relative -- 12 -7"), 0);
    PumpFor(150);
    mouse->Update(ZTimeGetTime());
    EXPECT_EQ(mouse->Query(0, 1), 12);
    EXPECT_EQ(mouse->Query(0, 2), -7);
}

} // namespace
