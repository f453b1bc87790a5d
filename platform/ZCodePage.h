#pragma once

#include <cstddef>

// The engine's text is CP949; the display system speaks UTF-8. Both convert as much as fits in
// the output (never splitting a character), always NUL-terminate a non-empty buffer, and replace
// bytes that are not valid in the source with '?'. They return the length written.
size_t ZCp949ToUtf8(const char* text, char* out, size_t outSize);
size_t ZUtf8ToCp949(const char* text, char* out, size_t outSize);
