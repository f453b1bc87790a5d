#include "platform/ZCodePage.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace {

size_t Convert(const char* to, const char* from, const char* text, char* out, size_t outSize) {
    if (!out || outSize == 0)
        return 0;
    out[0] = 0;
    if (!text)
        return 0;
    iconv_t cd = iconv_open(to, from);
    size_t inLeft = std::strlen(text);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // No converter: ASCII passes, everything else becomes '?'.
        size_t n = 0;
        for (; n + 1 < outSize && text[n]; ++n)
            out[n] = (static_cast<unsigned char>(text[n]) < 0x80) ? text[n] : '?';
        out[n] = 0;
        return n;
    }
    char* in = const_cast<char*>(text);
    char* dst = out;
    size_t outLeft = outSize - 1; // room for the terminator
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &dst, &outLeft) != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG || outLeft == 0 || inLeft == 0)
            break; // iconv writes whole characters only; a cut-off end may be consumed
        // An invalid or cut-off sequence: one byte becomes '?'.
        *dst++ = '?';
        --outLeft;
        ++in;
        --inLeft;
    }
    iconv_close(cd);
    *dst = 0;
    return static_cast<size_t>(dst - out);
}

} // namespace

size_t ZCp949ToUtf8(const char* text, char* out, size_t outSize) {
    return Convert("UTF-8", "CP949", text, out, outSize);
}

size_t ZUtf8ToCp949(const char* text, char* out, size_t outSize) {
    return Convert("CP949", "UTF-8", text, out, outSize);
}
