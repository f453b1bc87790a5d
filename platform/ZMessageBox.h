#pragma once

#include <cstdint>

#include "platform/ZWindowHandle.h"

// Kinds of message box (the icon shown); text and caption are CP949.
namespace ZMessageBoxKind {
constexpr uint32_t Information = 0x40;
constexpr uint32_t Warning = 0x30;
constexpr uint32_t Error = 0x10;
} // namespace ZMessageBoxKind

// Shows a message box with one OK button and waits for it; returns 1 (OK). When there is no
// display, or DUSK_NO_MESSAGEBOX is set (tests, scripted runs), the text goes to stderr instead
// and the call returns at once.
int32_t ZMessageBox(ZWindowHandle owner, const char* text, const char* caption, uint32_t kind);
