#pragma once

#include <cstddef>
#include <cstdint>

// Converts UTF-8 text from the window system to the CP949 bytes the game keeps, one character
// at a time, so that a character CP949 cannot hold is dropped on its own instead of spoiling the
// rest of the text.
class ZCp949Text {
  public:
    ZCp949Text();
    ~ZCp949Text();
    ZCp949Text(const ZCp949Text&) = delete;
    ZCp949Text& operator=(const ZCp949Text&) = delete;

    // Length in bytes of the UTF-8 character at text (1 for a stray byte, 0 at the end).
    static size_t CharLength(const char* text, size_t available);

    // Converts one UTF-8 character of length bytes into out; returns 1 or 2 bytes written, or 0
    // when the character has no CP949 form or is not valid UTF-8.
    int32_t ConvertChar(const char* utf8, size_t length, char out[2]);

    // Converts a whole text into out (capacity includes the terminator), dropping characters
    // without CP949 form and never splitting a two-byte character; returns the bytes written.
    size_t Convert(const char* utf8, char* out, size_t capacity);

  private:
    void* converter; // the conversion descriptor, or null when the system has no CP949 table
};
