#pragma once

#include <string>

// True when a name taken from data (a pack member, a level file, a saved game) stays below the
// folder it is looked up in: not empty, not absolute ("/x", "\x", "c:x"), no ".." part and not
// ending in a separator. Either separator counts.
bool ZIsContainedName(const char* name);
inline bool ZIsContainedName(const std::string& name) {
    return ZIsContainedName(name.c_str());
}
