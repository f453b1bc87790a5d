#pragma once

#include <string>
#include <vector>

// Names of the regular files in a folder whose names end with the suffix (".so"), sorted by
// their bytes, so that "the first one found" is the same on every run and every file system.
std::vector<std::string> ZListFiles(const char* folder, const char* suffix);
