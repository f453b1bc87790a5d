/*
 * Turns description text into a flat, ordered list of sections in one pass over the lines. A
 * public call starts the recursive parser with an empty table of set values. An include runs the
 * same parser on another file with the same table and output list, so its sections land at that
 * point and its settings stay in force afterwards. The first error stops the parse and leaves the
 * sections gathered so far in the output list.
 */
#include "tools/mkpet/PetDescription.h"

#include <fstream>
#include <map>
#include <sstream>

namespace mkpet {

namespace {

constexpr int MaxIncludeDepth = 4;

// Stripping '\r' lets files with CRLF line ends parse the same, since getline removes only the
// '\n'.
std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return "";
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

std::string Folder(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

bool Read(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

using Values = std::map<std::string, std::string>;

// Replaces every "$(NAME)" by the value set for NAME. False when a name has no value.
bool Substitute(std::string& line, const Values& values, std::string& missing) {
    for (size_t at = line.find("$("); at != std::string::npos; at = line.find("$(", at)) {
        const size_t close = line.find(')', at);
        if (close == std::string::npos)
            break;
        const std::string name = line.substr(at + 2, close - at - 2);
        auto it = values.find(name);
        if (it == values.end()) {
            missing = name;
            return false;
        }
        // The search resumes behind the inserted text, so a value is not expanded again and cannot
        // loop. With N set to "xy", "a$(N)b" has at = 1 and close = 4, becomes "axyb" and goes on
        // from index 3.
        line.replace(at, close - at + 1, it->second);
        at += it->second.size();
    }
    return true;
}

bool Parse(const std::string& text, const std::string& path, int depth, Values& values,
           std::vector<Section>& out, std::string& error) {
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    bool inSection = false;
    while (std::getline(lines, raw)) {
        ++number;
        const std::string where = path + ":" + std::to_string(number);
        std::string line = Trim(raw);
        if (line.empty() || line[0] == '#')
            continue;
        std::string missing;
        // Substitution runs before the line is classified, so a value can supply part of a header,
        // an include path or a set name. Comments are skipped first and may mention unset names.
        if (!Substitute(line, values, missing)) {
            error = where + ": nothing is set for $(" + missing + ")";
            return false;
        }
        if (line.compare(0, 4, "set ") == 0) {
            const size_t eq = line.find('=');
            if (eq == std::string::npos) {
                error = where + ": set NAME = VALUE";
                return false;
            }
            values[Trim(line.substr(4, eq - 4))] = Trim(line.substr(eq + 1));
            inSection = false;
            continue;
        }
        if (line[0] == '[') {
            if (line.back() != ']') {
                error = where + ": a section header ends with ']'";
                return false;
            }
            const std::string inner = Trim(line.substr(1, line.size() - 2));
            const size_t space = inner.find_first_of(" \t");
            Section s;
            s.kind = inner.substr(0, space);
            s.name = space == std::string::npos ? "" : Trim(inner.substr(space));
            s.where = where;
            out.push_back(std::move(s));
            inSection = true;
            continue;
        }
        if (line.compare(0, 8, "include ") == 0) {
            // Included sections are appended to out, so out.back() may no longer be the section
            // above this line; entries after an include need a new header.
            inSection = false;
            const std::string file = Folder(path) + Trim(line.substr(8));
            std::string included;
            // The top file has depth 0, so four levels of include are allowed and the fifth is
            // refused, which also ends a file that includes itself.
            if (depth >= MaxIncludeDepth) {
                error = where + ": includes nest too deeply";
                return false;
            }
            if (!Read(file, included)) {
                error = where + ": cannot read " + file;
                return false;
            }
            if (!Parse(included, file, depth + 1, values, out, error))
                return false;
            continue;
        }
        const size_t eq = line.find('=');
        if (!inSection || eq == std::string::npos) {
            error = where + ": expected [section] or key = value";
            return false;
        }
        // Splitting at the first '=' lets a value contain further ones: "a = b=c" gives "a" and
        // "b=c".
        out.back().entries.push_back({Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)), where});
    }
    return true;
}

} // namespace

bool ParseDescription(const std::string& text, const std::string& path, std::vector<Section>& out,
                      std::string& error) {
    Values values;
    return Parse(text, path, 0, values, out, error);
}

bool ReadDescription(const std::string& path, std::vector<Section>& out, std::string& error) {
    std::string text;
    if (!Read(path, text)) {
        error = "cannot read " + path;
        return false;
    }
    return ParseDescription(text, path, out, error);
}

} // namespace mkpet
