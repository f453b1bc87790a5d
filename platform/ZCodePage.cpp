/*
 * Converts text between CP949 and UTF-8 one character at a time over iconv. Convert asks
 * CharLength for the extent of the next character, passes it to ConvertChar and steps over it
 * whether or not it converted. Without a system conversion only ASCII gets through.
 */
#include "platform/ZCodePage.h"

#include <cstdint>
#include <cstring>
#include <iconv.h>

namespace {

// What iconv_open returns on failure; the class stores null instead.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
constexpr size_t kLongestChar = 4; // a UTF-8 character; a CP949 one has two bytes

size_t Utf8CharLength(const char* text, size_t available) {
    auto lead = static_cast<uint8_t>(text[0]);
    // A continuation byte without a lead (0x80 to 0xBF) falls through to length 1.
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length > available)
        return 1;
    for (size_t i = 1; i < length; ++i)
        if ((static_cast<uint8_t>(text[i]) & 0xC0) != 0x80)
            return 1; // a broken sequence: its lead byte goes alone
    return length;
}

// Trail bytes include ASCII letters, so a byte such as 0x41 may be half of a character and text
// must be walked from its start.
bool IsCp949Trail(uint8_t b) {
    return (b >= 0x41 && b <= 0x5A) || (b >= 0x61 && b <= 0x7A) || (b >= 0x81 && b <= 0xFE);
}

size_t Cp949CharLength(const char* text, size_t available) {
    auto lead = static_cast<uint8_t>(text[0]);
    // A stray byte (a bad lead, or a lead without a trail byte after it) stands alone, so that
    // the character after it still converts.
    if (lead >= 0x81 && lead <= 0xFE && available >= 2 &&
        IsCp949Trail(static_cast<uint8_t>(text[1])))
        return 2;
    return 1;
}

} // namespace

ZCodePage::ZCodePage(Direction d) : direction(d) {
    // iconv_open takes the target encoding first, then the source.
    iconv_t cd =
        d == Direction::Cp949ToUtf8 ? iconv_open("UTF-8", "CP949") : iconv_open("CP949", "UTF-8");
    converter = cd == kNoConverter ? nullptr : cd;
}

ZCodePage::~ZCodePage() {
    if (converter)
        iconv_close(static_cast<iconv_t>(converter));
}

size_t ZCodePage::CharLength(const char* text, size_t available) const {
    if (!text || available == 0 || text[0] == 0)
        return 0;
    return direction == Direction::Cp949ToUtf8 ? Cp949CharLength(text, available)
                                               : Utf8CharLength(text, available);
}

size_t ZCodePage::ConvertChar(const char* text, size_t length, char* out, size_t capacity) {
    if (length == 0 || length > kLongestChar)
        return 0;
    if (length == 1) {
        // ASCII is the same on both sides, even without a system conversion.
        if (static_cast<uint8_t>(text[0]) >= 0x80 || capacity < 1)
            return 0;
        out[0] = text[0];
        return 1;
    }
    if (!converter)
        return 0;
    auto cd = static_cast<iconv_t>(converter);
    iconv(cd, nullptr, nullptr, nullptr, nullptr); // no state left from a failed character
    char in[kLongestChar];
    std::memcpy(in, text, length);
    char* inPtr = in;
    size_t inLeft = length;
    // Converted here first, so out stays untouched when the character fails or does not fit.
    char result[2 * kLongestChar];
    char* outPtr = result;
    size_t outLeft = sizeof result;
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
        return 0;
    const size_t written = sizeof result - outLeft;
    if (written == 0 || written > capacity)
        return 0;
    std::memcpy(out, result, written);
    return written;
}

size_t ZCodePage::Convert(const char* text, char* out, size_t capacity) {
    if (!out || capacity == 0)
        return 0;
    size_t used = 0;
    size_t available = text ? std::strlen(text) : 0;
    while (available > 0) {
        // At least 1 here, since strlen leaves no terminator within the available bytes; the loop
        // therefore advances.
        const size_t length = CharLength(text, available);
        char bytes[2 * kLongestChar];
        const size_t n = ConvertChar(text, length, bytes, sizeof bytes);
        if (n > 0) {
            // Stops at the first character that does not fit, so no shorter later one slips in
            // behind a gap. With capacity 4, one 3-byte character and the terminator fit.
            if (used + n + 1 > capacity)
                break;
            std::memcpy(out + used, bytes, n);
            used += n;
        }
        text += length;
        available -= length;
    }
    out[used] = 0;
    return used;
}

size_t ZCp949ToUtf8(const char* text, char* out, size_t outSize) {
    // Opened on the first call and kept until the program ends.
    static ZCodePage converter(ZCodePage::Direction::Cp949ToUtf8);
    return converter.Convert(text, out, outSize);
}

size_t ZUtf8ToCp949(const char* text, char* out, size_t outSize) {
    static ZCodePage converter(ZCodePage::Direction::Utf8ToCp949);
    return converter.Convert(text, out, outSize);
}
