#include "ui/ZTitleChat.h"

#include <cstring>

#include "devices/ZInputDevice.h"
#include "ui/ZCharacterCodes.h"

namespace {

// A queue that never runs dry must not hold the frame.
constexpr int32_t kMaxCodesPerRead = 4096;

} // namespace

size_t ZTitleChatLine::Length() const {
    return std::strlen(line);
}

ZTitleChatLine::Result ZTitleChatLine::Read(ZInputDevice* ime) {
    if (!ime)
        return Result::None;
    int32_t codes[kMaxCodesPerRead];
    size_t count = 0;
    while (count < kMaxCodesPerRead) {
        const int32_t c = ime->Query(zchar::kQueryCharacter, 0);
        if (c == 0)
            break;
        codes[count++] = c;
        if (zchar::StopsReading(c))
            break;
    }
    return Feed(codes, count);
}

ZTitleChatLine::Result ZTitleChatLine::Feed(const int32_t* codes, size_t count) {
    char collected[kBytes * 2] = {};
    size_t got = 0;
    int32_t stop = 0;
    for (size_t i = 0; i < count; ++i) {
        const int32_t c = codes[i];
        if (c == 0)
            break;
        if (zchar::StopsReading(c)) {
            stop = c;
            break;
        }
        if (got + 2 > sizeof collected)
            continue;
        if ((c >= 32 && c <= 95) || (c >= 97 && c <= 122)) {
            collected[got++] = static_cast<char>(c);
        } else if (c > 127) {
            const unsigned lead = static_cast<unsigned>(c) & 0xFF;
            const unsigned trail = (static_cast<unsigned>(c) >> 8) & 0xFF;
            // A code is a character only with a lead byte and a second byte; a stray byte would
            // swallow the next character when the line is cut or erased.
            if (lead >= 0x81 && lead <= 0xFE && trail != 0) {
                collected[got++] = static_cast<char>(lead);
                collected[got++] = static_cast<char>(trail);
            }
        }
    }
    // What was typed before the stop code comes first, so that a line typed and sent within
    // one frame is sent whole.
    const size_t n = Length();
    if (got > 0 && n + got + 1 < kBytes) {
        std::memcpy(line + n, collected, got);
        line[n + got] = 0;
    }
    if (stop == zchar::kBackspace) {
        const size_t length = Length();
        if (length > 0) {
            // The last character is two bytes when its last byte is 128 or more.
            const bool wide = static_cast<unsigned char>(line[length - 1]) >= 0x80 && length >= 2;
            line[length - (wide ? 2 : 1)] = 0;
        }
    } else if (stop == zchar::kEnter) {
        if (std::strcmp(line, "play") == 0)
            return Result::Play;
        return line[0] ? Result::Send : Result::None;
    }
    return Result::None;
}

const char* ZTitleChatLine::Shown() const {
    const size_t n = Length();
    if (n <= kShownBytes)
        return line;
    size_t at = 0;
    while (at < n - kShownBytes)
        at += static_cast<unsigned char>(line[at]) > 0x80 ? 2 : 1;
    return line + (at < n ? at : n);
}
