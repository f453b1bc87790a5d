#pragma once

#include <cstddef>

// The engine's text is CP949; the display system speaks UTF-8. A converter works one character
// at a time under one rule for what does not convert: a character that is not valid in the
// source, or that the target cannot hold, is left out on its own and the rest of the text
// converts. Output is never cut inside a character and a non-empty buffer always ends with a
// terminator. Each converter opens its system conversion once and keeps it; one converter is
// used by one thread at a time.
class ZCodePage {
  public:
    enum class Direction { Cp949ToUtf8, Utf8ToCp949 };

    explicit ZCodePage(Direction direction);
    ~ZCodePage();
    ZCodePage(const ZCodePage&) = delete;
    ZCodePage& operator=(const ZCodePage&) = delete;

    // Length in bytes of the source character at text: 1 for a stray byte, 0 at the end.
    size_t CharLength(const char* text, size_t available) const;
    // Converts the source character of length bytes into out; returns the bytes written (at
    // most capacity), 0 when it does not convert or does not fit.
    size_t ConvertChar(const char* text, size_t length, char* out, size_t capacity);
    // Converts a whole text; capacity includes the terminator. Returns the length written.
    size_t Convert(const char* text, char* out, size_t capacity);

  private:
    Direction direction;
    void* converter; // the system's conversion descriptor, or null when it has none
};

// The same through one converter each way for the whole program (main thread).
size_t ZCp949ToUtf8(const char* text, char* out, size_t outSize);
size_t ZUtf8ToCp949(const char* text, char* out, size_t outSize);
