#pragma once

#include <cstdint>

// Codes of the keyboard's and the IME's character queues that are keys, not characters.
namespace zchar {
constexpr int32_t kBackspace = 8;
constexpr int32_t kEnter = 13;
constexpr int32_t kEscape = 27;
constexpr int32_t kConsole = 96;
constexpr int32_t kUp = 147;
constexpr int32_t kDown = 148;
// The character queue's query kind of the input devices.
constexpr int32_t kQueryCharacter = 3;

// A code that ends a reading of the queue.
constexpr bool StopsReading(int32_t code) {
    return code == kBackspace || code == kEnter || code == kEscape || code == kConsole ||
           code == kUp || code == kDown;
}
} // namespace zchar
