#pragma once

#include <string>
#include <vector>

// Names of the regular files in a folder whose names end with the suffix (".so"), sorted by
// their bytes, so that "the first one found" is the same on every run and every file system.
std::vector<std::string> ZListFiles(const char* folder, const char* suffix);

// Makes the folder unless it exists already. False when it cannot be made, with the system's
// reason in reason (when given).
bool ZMakeFolder(const char* folder, std::string* reason = nullptr);
// Makes the folder the current one. False when that fails, with the reason as above.
bool ZChangeFolder(const char* folder, std::string* reason = nullptr);
