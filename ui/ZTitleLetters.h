#pragma once

#include <cstdint>

class ZRandom;

// The rolling letters of a screen title: a display buffer that moves toward the title text by
// one letter step per frame, passing through random letters.
class ZTitleLetters {
  public:
    static constexpr int32_t Capacity = 64;

    ZTitleLetters() { Reset(); }
    // Back to 63 "a" (the start of every screen).
    void Reset();
    // One frame toward target (cut to the buffer).
    void Step(const char* target, ZRandom& random);
    const char* Text() const { return buffer; }

  private:
    char buffer[Capacity];
};
