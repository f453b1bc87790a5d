#pragma once

#include <cstdint>
#include <string>

// The text of a caption and its lines. Scripts separate lines with a backslash sequence ("\n"
// in the script's text): a line ends at the backslash and the next one starts after the
// character that follows it. A backslash at the very end ends the last line.
struct ZCaptionLines {
    static constexpr int32_t TextCapacity = 128; // 127 bytes and the terminator
    static constexpr int32_t MaxLines = 3;

    char text[TextCapacity] = {};
    const char* lines[MaxLines] = {};
    int32_t count = 0;

    ZCaptionLines() = default;
    ZCaptionLines(const ZCaptionLines&) = delete;
    ZCaptionLines& operator=(const ZCaptionLines&) = delete;

    // Copies the source (cut to 127 bytes on a character boundary) and splits it; text after the
    // third line is ignored.
    void Set(const char* source);
    // The lines joined again with "\n", as a script would write them.
    std::string Joined() const;
};
