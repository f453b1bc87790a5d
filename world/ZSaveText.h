#pragma once

#include <cstddef>

// Bounded destination of the objects' Save slot: command texts are appended to a caller's buffer
// and never run past its capacity. Text that does not fit is cut on a character boundary and the
// buffer remembers that it was cut.
class ZSaveText {
  public:
    ZSaveText(char* buffer, size_t capacity);

    void Append(const char* text);
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const char* Text() const { return buffer; }
    size_t Length() const { return length; }
    bool Truncated() const { return truncated; }

  private:
    void AppendBytes(const char* text, size_t count);

    char* buffer;
    size_t capacity;
    size_t length = 0;
    bool truncated = false;
};
