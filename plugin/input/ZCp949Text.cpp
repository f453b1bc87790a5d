/*
 * Cuts UTF-8 text into characters and converts each one separately through iconv. CharLength finds
 * where a character ends, ConvertChar turns it into one or two bytes, and Convert runs both over a
 * whole string. If the converter cannot be opened, every character is dropped, ASCII included.
 */
#include "plugin/input/ZCp949Text.h"

#include <cstring>
#include <iconv.h>

namespace {
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
}

ZCp949Text::ZCp949Text() {
    iconv_t cd = iconv_open("CP949", "UTF-8");
    converter = cd == kNoConverter ? nullptr : cd;
}

ZCp949Text::~ZCp949Text() {
    if (converter)
        iconv_close(static_cast<iconv_t>(converter));
}

size_t ZCp949Text::CharLength(const char* text, size_t available) {
    if (available == 0 || text[0] == 0)
        return 0;
    auto lead = static_cast<uint8_t>(text[0]);
    // The lead byte tells the length: EA B0 80 starts with EA and takes 3 bytes. Stray or cut-off
    // bytes count as 1, so a caller always moves forward.
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length > available)
        return 1;
    for (size_t i = 1; i < length; ++i)
        if ((static_cast<uint8_t>(text[i]) & 0xC0) != 0x80)
            return 1; // a broken sequence: its lead byte goes alone
    return length;
}

int32_t ZCp949Text::ConvertChar(const char* utf8, size_t length, char out[2]) {
    if (!converter || length == 0 || length > 4)
        return 0;
    auto lead = static_cast<uint8_t>(utf8[0]);
    // ASCII is the same in both encodings; a single byte from 0x80 up is a broken piece and gives
    // nothing.
    if (length == 1)
        return lead < 0x80 ? (out[0] = utf8[0], 1) : 0;
    auto cd = static_cast<iconv_t>(converter);
    // Puts the descriptor back to its initial state, so a character that failed before cannot
    // affect this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in[4];
    std::memcpy(in, utf8, length);
    char* inPtr = in;
    size_t inLeft = length;
    char result[8];
    char* outPtr = result;
    size_t outLeft = sizeof result;
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
        return 0;
    auto written = static_cast<int32_t>(sizeof result - outLeft);
    if (written < 1 || written > 2)
        return 0;
    std::memcpy(out, result, static_cast<size_t>(written));
    return written;
}

size_t ZCp949Text::Convert(const char* utf8, char* out, size_t capacity) {
    if (capacity == 0)
        return 0;
    size_t used = 0;
    size_t available = std::strlen(utf8);
    while (available > 0) {
        size_t length = CharLength(utf8, available);
        char bytes[2];
        int32_t n = ConvertChar(utf8, length, bytes);
        if (n > 0) {
            // Counts the terminator too: with capacity 4, a second two-byte character would need 2
            // + 2 + 1 = 5, so the text ends after the first.
            if (used + static_cast<size_t>(n) + 1 > capacity)
                break;
            std::memcpy(out + used, bytes, static_cast<size_t>(n));
            used += static_cast<size_t>(n);
        }
        utf8 += length;
        available -= length;
    }
    out[used] = 0;
    return used;
}
