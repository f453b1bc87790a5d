/*
 * Appends command text to a fixed buffer and keeps it terminated after each step. Both public ways
 * to add text end in AppendBytes, which alone cuts text and records the cut; the flag is never
 * reset.
 */
#include "world/ZSaveText.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/ZText.h"

ZSaveText::ZSaveText(char* buffer_, size_t capacity_) : buffer(buffer_), capacity(capacity_) {
    if (capacity > 0)
        buffer[0] = '\0';
}

void ZSaveText::AppendBytes(const char* text, size_t count) {
    if (capacity == 0) {
        truncated = truncated || count > 0;
        return;
    }
    // length never exceeds capacity - 1, so this cannot wrap below 0.
    size_t room = capacity - 1 - length;
    size_t n = count <= room ? count : ZCp949Fit(text, count, room);
    if (n < count)
        truncated = true;
    std::memcpy(buffer + length, text, n);
    length += n;
    buffer[length] = '\0';
}

void ZSaveText::Append(const char* text) {
    if (text)
        AppendBytes(text, std::strlen(text));
}

void ZSaveText::Format(const char* format, ...) {
    // Most commands fit the stack buffer; longer ones are formatted again on the heap.
    char local[512];
    va_list args;
    va_start(args, format);
    int needed = std::vsnprintf(local, sizeof local, format, args);
    va_end(args);
    if (needed < 0)
        return;
    if (static_cast<size_t>(needed) < sizeof local) {
        AppendBytes(local, static_cast<size_t>(needed));
        return;
    }
    char* big = new char[static_cast<size_t>(needed) + 1];
    // The first vsnprintf used up args, so it has to be started again for the second pass.
    va_start(args, format);
    std::vsnprintf(big, static_cast<size_t>(needed) + 1, format, args);
    va_end(args);
    AppendBytes(big, static_cast<size_t>(needed));
    delete[] big;
}
