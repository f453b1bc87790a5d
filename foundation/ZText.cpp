#include "foundation/ZText.h"

#include <cstring>

size_t ZCp949Fit(const char* text, size_t length, size_t limit) {
    if (length <= limit)
        return length;
    // A byte below 0x80 always ends a character (alone, or as the second byte of one), so the
    // run of high bytes just before the cut starts on a boundary and pairs up from there: an odd
    // run ends in a first byte whose second lies past the cut. Only that run is looked at.
    size_t run = 0;
    while (run < limit && static_cast<unsigned char>(text[limit - 1 - run]) >= 0x80)
        ++run;
    return run % 2 == 0 ? limit : limit - 1;
}

size_t ZCopyText(char* destination, size_t capacity, const char* source, size_t length) {
    if (capacity == 0)
        return 0;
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
    for (size_t i = 0; i < length; ++i)
        if (ZLowerAscii(a[i]) != ZLowerAscii(b[i]))
            return false;
    return true;
}
