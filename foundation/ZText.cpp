/*
 * Copies text into fixed buffers without splitting a two-byte character, and compares strings with
 * ASCII case ignored.
 */
#include "foundation/ZText.h"

#include <cstring>

size_t ZCp949Fit(const char* text, size_t length, size_t limit) {
    if (length <= limit)
        return length; // nothing to cut (the names and tokens of scripts, nearly always)
    size_t i = 0;
    while (i < length) {
        // A byte of 0x80 or more takes the next one with it, so two such pairs cut to a limit of 3
        // give 2. Scanning starts at the front because a trailing byte alone does not show where
        // its character began.
        size_t step = (static_cast<unsigned char>(text[i]) >= 0x80 && i + 1 < length) ? 2 : 1;
        if (i + step > limit)
            break;
        i += step;
    }
    return i;
}

size_t ZCopyText(char* destination, size_t capacity, const char* source, size_t length) {
    if (capacity == 0)
        return 0;
    // One byte is held back for the terminator.
    size_t n = ZCp949Fit(source, length, capacity - 1);
    std::memcpy(destination, source, n);
    destination[n] = '\0';
    return n;
}

size_t ZCopyText(char* destination, size_t capacity, const char* source) {
    if (!source)
        source = "";
    return ZCopyText(destination, capacity, source, std::strlen(source));
}

bool ZEqualsNoCase(const char* a, const char* b) {
    // Null equals nothing, not even another null.
    if (!a || !b)
        return false;
    for (;; ++a, ++b) {
        const char ca = ZLowerAscii(*a);
        if (ca != ZLowerAscii(*b))
            return false;
        if (ca == 0)
            return true;
    }
}

bool ZEqualsNoCase(const char* a, const char* b, size_t length) {
    if (!a || !b)
        return false;
    // Terminators do not stop this loop, so both sides need length readable bytes unless they
    // differ earlier.
    for (size_t i = 0; i < length; ++i)
        if (ZLowerAscii(a[i]) != ZLowerAscii(b[i]))
            return false;
    return true;
}
