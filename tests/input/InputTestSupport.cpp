/*
 * Starts SDL once for the whole test run and lets tests feed window, key, mouse and text events to
 * the input devices. Each helper zeroes an SDL event, fills the fields its kind needs and hands it
 * to Push, which puts it on SDL's queue. Event watches see it during that call, so a test can
 * check a device straight afterwards.
 */
#include "tests/input/InputTestSupport.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {

class SdlEnvironment : public testing::Environment {
  public:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    }
    void TearDown() override { SDL_Quit(); }
};

// GoogleTest takes ownership of the registered environment and deletes it, so nothing here frees
// it.
testing::Environment* const g_sdl = testing::AddGlobalTestEnvironment(new SdlEnvironment);

// A failed ASSERT leaves only this function, so the calling test carries on. A result of 0, an
// event dropped by a filter, passes.
void Push(SDL_Event& e) {
    // Pushing runs every event watch at once, with the push time as time stamp.
    ASSERT_GE(SDL_PushEvent(&e), 0) << SDL_GetError();
}

} // namespace

// ASSERT cannot be used in a constructor because it returns, so after a failure the window stays
// null and the destructor has to test for that.
InputWindow::InputWindow(bool shown) {
    window = SDL_CreateWindow("input test", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320,
                              240, shown ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    EXPECT_NE(window, nullptr) << SDL_GetError();
}

InputWindow::~InputWindow() {
    if (window)
        SDL_DestroyWindow(window);
    // Flushing after the window is destroyed also drops the events its closing queued, so the next
    // test does not find them.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

void InputWindow::SendFocus(bool gained) const {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = Id();
    e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    Push(e);
}

void PushKey(SDL_Scancode scancode, bool down, bool repeat) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    Push(e);
}

void PushMotion(int32_t dx, int32_t dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    Push(e);
}

void PushButton(uint8_t sdlButton, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = sdlButton;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    Push(e);
}

void PushWheel(int32_t notches) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = notches;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    Push(e);
}

void PushTextEditing(const std::string& utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTEDITING;
    // Copying one byte less than the buffer holds leaves the zeroed last byte as terminator when
    // the text is too long.
    std::strncpy(e.edit.text, utf8.c_str(), sizeof e.edit.text - 1);
    e.edit.length = static_cast<Sint32>(utf8.size());
    Push(e);
}

void PushTextInput(const std::string& utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8.c_str(), sizeof e.text.text - 1);
    Push(e);
}

std::string Utf8(const char8_t* text) {
    return std::string(reinterpret_cast<const char*>(text));
}

void PumpAndFlush() {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}
