/*
 * Turns mode texts into checked modes and builds the list of texts a device offers. Both
 * directions apply the same size limits and the same three bit depths, so each mode text the
 * builder writes parses back to the mode it names. One number reader serves all three fields; the
 * builder only filters, drops repeats and formats.
 */
#include "plugin/video/ZVideoMode.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The decimal number after the first occurrence of letter, read as "%d" reads it (leading blanks
// and a sign allowed). False when there is no letter or no number, or it does not fit.
bool NumberAfter(const char* text, char letter, int32_t& value) {
    const char* at = std::strchr(text, letter);
    if (!at)
        return false;
    char* end = nullptr;
    long v = std::strtol(at + 1, &end, 10);
    if (end == at + 1)
        return false;
    if (v < INT32_MIN || v > INT32_MAX)
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

} // namespace

bool ZParseVideoMode(const char* text, ZVideoMode& mode) {
    mode = ZVideoMode{};
    if (!text)
        return false;
    // Tested before the numbers: "WindowMode" contains a lowercase w with no number after it, so
    // the reads below would refuse it.
    if (std::strstr(text, "Window")) {
        mode.windowed = true;
        return true;
    }
    // Filled apart from the caller's mode, so a failure halfway leaves that one cleared rather
    // than partly set.
    ZVideoMode m;
    if (!NumberAfter(text, 'w', m.width) || !NumberAfter(text, 'h', m.height) ||
        !NumberAfter(text, 'b', m.bits))
        return false;
    if (m.width < kMinModeSize || m.width > kMaxModeSize || m.height < kMinModeSize ||
        m.height > kMaxModeSize)
        return false;
    if (m.bits != 16 && m.bits != 24 && m.bits != 32)
        return false;
    mode = m;
    return true;
}

std::string ZBuildVideoModeList(bool windowed, const std::vector<ZDisplaySize>& sizes) {
    std::string list;
    if (windowed) {
        list += "WindowMode";
        list += '\0';
    }
    std::vector<ZDisplaySize> seen;
    for (const ZDisplaySize& s : sizes) {
        if (s.width < kMinModeSize || s.width > kMaxModeSize || s.height < kMinModeSize ||
            s.height > kMaxModeSize)
            continue;
        bool repeated = false;
        for (const ZDisplaySize& t : seen)
            repeated = repeated || (t.width == s.width && t.height == s.height);
        if (repeated)
            continue;
        seen.push_back(s);
        // A 640 x 480 entry adds "w640 h480 b16", "w640 h480 b24" and "w640 h480 b32", each with
        // its own NUL.
        for (int bits : {16, 24, 32}) {
            char text[48];
            std::snprintf(text, sizeof text, "w%d h%d b%d", s.width, s.height, bits);
            list += text;
            list += '\0';
        }
    }
    list += '\0';
    return list;
}
