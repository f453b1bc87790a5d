/*
 * Picks one named section out of a chart text and hands out its commands one at a time, in an
 * endless round. Load reads the file and passes it to Read, which copies the section into body;
 * NextLine then walks body from position and starts over after the last line. Load and Read reset
 * both first, so a failed call leaves nothing for NextLine to return.
 */
#include "characters/ZGuardChart.h"

#include <cstring>
#include <vector>

#include "foundation/ZFile.h"
#include "foundation/ZText.h"

namespace {

bool IsSpaceOrControl(unsigned char c) {
    return c <= 32 || c == 127;
}

} // namespace

bool ZGuardChart::Read(const char* text, size_t size, const char* name) {
    body.clear();
    position = 0;
    if (!text || !name || !name[0])
        return false;
    const size_t nameLength = std::strlen(name);
    size_t line = 0;
    while (line < size) {
        const char* l = text + line;
        const void* nl = std::memchr(l, '\n', size - line);
        const size_t lineEnd = nl ? static_cast<size_t>(static_cast<const char*>(nl) - text) : size;
        const size_t length = lineEnd - line;
        // "#NAME" then a blank, a control character or the end of the line.
        const bool match = length > nameLength && l[0] == '#' &&
                           std::memcmp(l + 1, name, nameLength) == 0 &&
                           (length == nameLength + 1 ||
                            IsSpaceOrControl(static_cast<unsigned char>(l[1 + nameLength])));
        if (match) {
            // The rest of the header line is skipped, and the section runs to the next "#", even
            // one in the middle of a line. A header on a last line without a newline gives an
            // empty body and still counts as found.
            const size_t from = nl ? lineEnd + 1 : size;
            const void* next = std::memchr(text + from, '#', size - from);
            const size_t to =
                next ? static_cast<size_t>(static_cast<const char*>(next) - text) : size;
            body.assign(text + from, to - from);
            // A NUL would end the lines early; it is only a blank here.
            for (char& c : body)
                if (c == 0)
                    c = ' ';
            return true;
        }
        line = lineEnd + 1;
    }
    return false;
}

bool ZGuardChart::Load(const char* path, const char* name) {
    std::vector<uint8_t> bytes;
    body.clear();
    position = 0;
    if (ZReadWholeFile(path, kMaxFileBytes, bytes) != ZWholeFile::Read)
        return false;
    return Read(reinterpret_cast<const char*>(bytes.data()), bytes.size(), name);
}

bool ZGuardChart::NextLine(char* out, size_t capacity) {
    if (capacity)
        out[0] = 0;
    if (body.empty() || capacity == 0)
        return false;
    // At most one round through the chart: a chart of comments only has no command.
    for (size_t scanned = 0; scanned <= body.size();) {
        if (position >= body.size())
            position = 0;
        size_t p = position;
        const size_t nl = body.find('\n', p);
        const size_t end = nl == std::string::npos ? body.size() : nl;
        // The 1 stands for the newline; without it empty lines would add nothing and the loop
        // might not end.
        scanned += end - p + 1;
        position = end + 1;
        while (p < end && IsSpaceOrControl(static_cast<unsigned char>(body[p])))
            ++p;
        size_t stop = end;
        // The find may hit a later line, so only a hit before this line's end counts: "  walk 3 //
        // slow" gives "walk 3".
        const size_t comment = body.find("//", p);
        if (comment != std::string::npos && comment < stop)
            stop = comment;
        while (stop > p && IsSpaceOrControl(static_cast<unsigned char>(body[stop - 1])))
            --stop;
        if (stop == p)
            continue;
        const size_t limit = capacity < kLineBytes ? capacity : kLineBytes;
        ZCopyText(out, limit, body.data() + p, stop - p);
        return true;
    }
    return false;
}
