#pragma once

#include <string>
#include <vector>

namespace mkpet {

// One "key = value" line of a section.
struct Entry {
    std::string key, value;
    std::string where; // "FILE:LINE", for messages
};

// "[kind name]" and the lines under it.
struct Section {
    std::string kind, name;
    std::string where;
    std::vector<Entry> entries;
};

// Reads a description: "[kind name]" headers, "key = value" lines, lines starting with '#' are
// comments, and "include FILE" (relative to the including file; it ends the section before it)
// reads another description in place. "set NAME = VALUE" (it too ends a section) makes every later
// "$(NAME)" read as VALUE, in included files too. Text is UTF-8 as written. False, with "FILE:LINE:
// reason".
bool ReadDescription(const std::string& path, std::vector<Section>& out, std::string& error);
bool ParseDescription(const std::string& text, const std::string& path, std::vector<Section>& out,
                      std::string& error);

} // namespace mkpet
