/*
 * Judges a name by its text alone, without touching the disk.
 */
#include "foundation/ZDataName.h"

#include <cstring>

bool ZIsContainedName(const char* name) {
    if (!name || !*name || name[0] == '/' || name[0] == '\\' || (name[0] && name[1] == ':'))
        return false;
    const char* part = name;
    for (;;) {
        const size_t length = std::strcspn(part, "/\\");
        // Only a whole part counts: "a/../b" is refused, "a..b" passes.
        if (length == 2 && part[0] == '.' && part[1] == '.')
            return false;
        if (part[length] == '\0')
            return length > 0;
        part += length + 1;
    }
}
