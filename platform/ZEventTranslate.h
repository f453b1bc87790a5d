#pragma once

#include <cstdint>

#include "platform/ZMessageLoop.h"

union SDL_Event;

// Translates one display event of a window into engine messages (ZMsg codes). Returns how many
// were written (at most capacity; 4 is always enough). Events without an engine meaning give 0.
int32_t ZTranslateEvent(const SDL_Event& event, ZWindowHandle window, ZMessage* out,
                        int32_t capacity);

// The engine's virtual-key code of a display key code, 0 when it has none.
uint32_t ZVirtualKeyOf(int32_t keyCode);
