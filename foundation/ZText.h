#pragma once

#include <cstddef>

// Small byte-string helpers shared by the object framework. Text is CP949: a byte of 0x80 or more
// starts a two-byte character, and cutting text never splits one.

// How many of the first length bytes of text fit into limit bytes without splitting a character.
size_t ZCp949Fit(const char* text, size_t length, size_t limit);

// Copies up to length bytes of source into destination (capacity bytes, terminator included),
// cut on a character boundary; always terminates when capacity > 0. Returns the bytes copied.
size_t ZCopyText(char* destination, size_t capacity, const char* source, size_t length);
size_t ZCopyText(char* destination, size_t capacity, const char* source);

// An ASCII capital letter as its small letter; every other byte as it is.
inline char ZLowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// ASCII-only case-insensitive comparison (bytes of 0x80 and above compare exactly). A null
// text equals nothing, not even another null.
bool ZEqualsNoCase(const char* a, const char* b);
// The same over the first length bytes of both, terminators included as plain bytes.
bool ZEqualsNoCase(const char* a, const char* b, size_t length);
