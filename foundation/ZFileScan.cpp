/*
 * Reads numbers and words from a text stream under a scanf-like format. ZFileScanV walks the
 * format, and for each conversion Scanner skips blanks, collects the characters that fit and
 * leaves the first that does not in its look-ahead. The value then goes to the next destination if
 * its kind matches. At the end the look-ahead is returned to the stream, so consecutive scans of
 * one file continue where the last stopped.
 */
#include "foundation/ZFileScan.h"

#include "foundation/ZPack.h"
#include "foundation/ZWindowFile.h"

#include <climits>
#include <cstdlib>

namespace {

constexpr int kNumberBuffer = 128; // number texts: at most 127 characters are collected

bool IsBlank(int32_t c) {
    return c == '\n' || c == '\t' || c == '\r' || c == ' ';
}
bool IsDigit(int32_t c) {
    return c >= '0' && c <= '9';
}

// End of data (-1) also gives -1 here, which is what ends ScanHex at the end of a file.
int HexValue(int32_t c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One scan: the stream with its single character of look-ahead.
struct Scanner {
    explicit Scanner(ZFile* f)
        : file(f), windowed(dynamic_cast<ZWindowFile*>(f)), lz(dynamic_cast<ZPackLzFile*>(f)) {}

    // The streams ZOpenFile makes are read without a virtual call per byte.
    ZFile* file;
    ZWindowFile* windowed;
    ZPackLzFile* lz;
    int32_t ahead = 0;
    bool holding = false;

    // Reads the first character of a scan; afterwards ahead is always the next unconsumed one. A
    // format without conversions never gets here, so it takes nothing from the stream and gives
    // nothing back.
    void Fill() {
        if (!holding) {
            Advance();
            holding = true;
        }
    }
    void Advance() {
        ahead = windowed ? windowed->NextByte() : lz ? lz->GetChar() : file->GetChar();
    }

    // Collects a decimal number text (digits, a leading '-', and for floats one '.').
    int CollectNumber(char* text, bool fraction) {
        int n = 0;
        bool point = false;
        while (n < kNumberBuffer - 1) {
            // A '-' counts only as the first character: "12-5" yields 12 and leaves "-5" for the
            // next conversion. Exponents are not collected, so "1e5" read as a float yields 1 and
            // leaves "e5".
            if (IsDigit(ahead) || (ahead == '-' && n == 0)) {
            } else if (fraction && ahead == '.' && !point) {
                point = true;
            } else {
                break;
            }
            text[n++] = static_cast<char>(ahead);
            Advance();
        }
        text[n] = 0;
        return n;
    }

    int32_t ScanHex() {
        uint32_t value = 0;
        bool negative = false;
        for (;;) {
            int digit = HexValue(ahead);
            // Each digit shifts the value by four bits: "1F" gives 1 * 16 + 15 = 31. Unsigned
            // arithmetic wraps, so "FFFFFFFF" comes out as -1, and beyond eight digits only the
            // last eight count.
            if (digit >= 0)
                value = value * 16 + static_cast<uint32_t>(digit);
            else if (ahead == '-')
                negative = true;
            else
                break;
            Advance();
        }
        if (negative)
            value = 0u - value;
        return static_cast<int32_t>(value);
    }

    // Copies a word (or, with spaces, the rest of the line) into the buffer, cut on a character
    // boundary when it does not fit; what does not fit is consumed all the same.
    void ScanText(char* out, size_t capacity, bool spaces) {
        size_t used = 0;
        bool full = !out || capacity == 0;
        bool trail = false; // room for the second byte of a stored lead byte is kept
        while (ahead >= 0 && ahead != '\n' && ahead != '\t' && ahead != '\r' &&
               (spaces || ahead != ' ')) {
            if (!full) {
                if (trail) {
                    out[used++] = static_cast<char>(ahead);
                    // The second byte is stored without another check because its room was
                    // reserved with the lead byte. With a capacity of 4 and "AB" stored, a lead
                    // byte needs 2 + 2 < 4 and is refused, leaving "AB" and the terminator.
                    trail = false;
                } else if (used + (ahead >= 0x80 ? 2 : 1) < capacity) {
                    out[used++] = static_cast<char>(ahead);
                    trail = ahead >= 0x80;
                } else {
                    // Stays set for the rest of the text, so a shorter character after the cut is
                    // not stored either.
                    full = true;
                }
            }
            Advance();
        }
        if (out && capacity > 0)
            out[used] = 0;
    }
};

} // namespace

int ZFileScanV(ZFile* file, const char* format, const ZScanDest* destinations, int count) {
    if (!file || !format)
        return 0;
    Scanner s(file);
    int next = 0;
    int stored = 0;
    // Hands out destinations in order. One of the wrong kind is used up all the same, which keeps
    // the later ones matched to their conversions.
    auto take = [&](ZScanDest::Kind kind) -> const ZScanDest* {
        if (next >= count)
            return nullptr;
        const ZScanDest* d = &destinations[next++];
        return d->kind == kind && d->pointer ? d : nullptr;
    };

    for (const char* f = format; *f; ++f) {
        if (*f != '%')
            continue;
        s.Fill();
        // Line ends count as blanks, so the values of one format may be spread over several lines.
        // End of data is not a blank and stops the loop.
        while (IsBlank(s.ahead))
            s.Advance();
        char conversion = f[1];
        if (!conversion)
            break;
        ++f;
        char text[kNumberBuffer];
        switch (conversion) {
            case 'd':
            case 'u':
            case 'D':
            case 'U': {
                // Without digits the text is empty and strtoll gives 0, which is stored and
                // counted. The returned count therefore does not reveal that the data has ended.
                s.CollectNumber(text, false);
                long long v = std::strtoll(text, nullptr, 10);
                // Out-of-range numbers stick at the nearest bound, for the unsigned conversions
                // too: "3000000000" becomes 2147483647.
                v = v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v;
                if (const ZScanDest* d = take(ZScanDest::Int)) {
                    *static_cast<int32_t*>(d->pointer) = static_cast<int32_t>(v);
                    ++stored;
                }
                break;
            }
            case 'f':
            case 'g':
            case 'F':
            case 'G': {
                s.CollectNumber(text, true);
                float v = std::strtof(text, nullptr);
                if (const ZScanDest* d = take(ZScanDest::Float)) {
                    *static_cast<float*>(d->pointer) = v;
                    ++stored;
                }
                break;
            }
            case 'x':
            case 'X': {
                int32_t v = s.ScanHex();
                if (const ZScanDest* d = take(ZScanDest::Int)) {
                    *static_cast<int32_t*>(d->pointer) = v;
                    ++stored;
                }
                break;
            }
            case 's':
            case 'S':
            case 'n':
            case 'N': {
                const ZScanDest* d = take(ZScanDest::Text);
                bool spaces = conversion == 'n' || conversion == 'N';
                // Without a usable destination the text is still consumed, so the next conversion
                // starts after it.
                s.ScanText(d ? static_cast<char*>(d->pointer) : nullptr, d ? d->capacity : 0,
                           spaces);
                if (d)
                    ++stored;
                break;
            }
            default:
                break;
        }
    }
    // The look-ahead character is given back, except a carriage return, which ends a line.
    if (s.holding && s.ahead >= 0 && s.ahead != '\r')
        file->Seek(-1, 1);
    return stored;
}

std::unique_ptr<ZFile> ZOpenCountedTable(const char* path, int32_t& count) {
    // Set before opening, so a missing file leaves 0. On success the stream stands just behind the
    // number, ready for the first record.
    count = 0;
    std::unique_ptr<ZFile> file = ZOpenFile(path, kFileReadBlock);
    if (file)
        ZFileScan(file.get(), "%d", &count);
    return file;
}
