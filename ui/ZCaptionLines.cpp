#include "ui/ZCaptionLines.h"

#include "foundation/ZText.h"

namespace {

// Bytes of the character at p: two for a lead byte followed by a byte, else one.
int32_t CharBytes(const char* p) {
    return (static_cast<unsigned char>(p[0]) >= 0x80 && p[1]) ? 2 : 1;
}

} // namespace

void ZCaptionLines::Set(const char* source) {
    ZCopyText(text, sizeof text, source);
    count = 0;
    for (const char*& line : lines)
        line = nullptr;
    char* p = text;
    if (!*p)
        return;
    lines[count++] = p;
    while (*p) {
        if (*p != '\\') {
            p += CharBytes(p);
            continue;
        }
        *p++ = 0;
        if (!*p || count == MaxLines)
            return; // a trailing backslash ends the last line; a fourth line is ignored
        p += CharBytes(p);
        lines[count++] = p;
    }
}

std::string ZCaptionLines::Joined() const {
    std::string out;
    for (int32_t i = 0; i < count; ++i) {
        if (i)
            out += "\\n";
        out += lines[i];
    }
    return out;
}
