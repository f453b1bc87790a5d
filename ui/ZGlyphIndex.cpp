#include "ui/ZGlyphIndex.h"

ZCharacter ZNextCharacter(const char* text) {
    ZCharacter c;
    const auto lead = static_cast<uint8_t>(text[0]);
    if (lead == 0)
        return c;
    if (lead < 0x80) {
        c.code = lead;
        c.length = 1;
        return c;
    }
    const auto trail = static_cast<uint8_t>(text[1]);
    if (trail == 0)
        return c; // half a character at the end
    c.code = uint32_t(lead) << 8 | trail;
    c.length = 2;
    return c;
}

int32_t ZGlyphIndex(uint32_t code, bool fullWidth) {
    using namespace ZGlyphRepertoire;
    if (fullWidth && code < 127)
        code = (code + FullWidthShift) & 0xFFFF;
    if (code >= 32 && code <= 126)
        return int32_t(code) - 32;
    // The ranges below are numeric; the extended codes between them have trail bytes under
    // 0xA0 and would otherwise land on other characters' glyphs.
    const int32_t lead = int32_t(code >> 8), trail = int32_t(code & 0xFF);
    if (trail < int32_t(TrailFirst))
        return 0;
    if (code >= 0xA1A0 && code <= 0xADFF)
        return lead * RowCells + trail - 15520;
    if (code >= 0xB0A0 && code <= 0xC8FF)
        return lead * RowCells + trail - 15808;
    return 0;
}
