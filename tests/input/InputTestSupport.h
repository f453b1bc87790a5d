#pragma once

#include <cstdint>
#include <string>

#include <SDL.h>

// A hidden SDL window that the input devices take as having the focus, and helpers that feed
// events through SDL's own queue (and so through every event watch).
class InputWindow {
  public:
    explicit InputWindow(bool shown = false);
    ~InputWindow();
    SDL_Window* Get() const { return window; }
    uint32_t Id() const { return SDL_GetWindowID(window); }
    void SendFocus(bool gained) const;

  private:
    SDL_Window* window = nullptr;
};

void PushKey(SDL_Scancode scancode, bool down, bool repeat = false);
void PushMotion(int32_t dx, int32_t dy);
void PushButton(uint8_t sdlButton, bool down);
void PushWheel(int32_t notches);
void PushTextEditing(const std::string& utf8);
void PushTextInput(const std::string& utf8);
// UTF-8 as bytes in the source, whatever the literal encoding of this build.
std::string Utf8(const char8_t* text);
// Pumps the queue so that the window system's events pass the watches, then drops them.
void PumpAndFlush();
