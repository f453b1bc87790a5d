#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/ZFile.h"

// One destination of ZFileScan. Text destinations carry their capacity (terminator included);
// text longer than that is cut on a CP949 character boundary.
struct ZScanDest {
    enum Kind : uint8_t { Int, Float, Text } kind;
    void* pointer;
    size_t capacity;

    ZScanDest(int32_t* p) : kind(Int), pointer(p), capacity(0) {}
    ZScanDest(float* p) : kind(Float), pointer(p), capacity(0) {}
    template <size_t N> ZScanDest(char (&buffer)[N]) : kind(Text), pointer(buffer), capacity(N) {}
    ZScanDest(char* p, size_t cap) : kind(Text), pointer(p), capacity(cap) {}
};

// Text with an explicit capacity, for buffers that are not arrays at the call site.
inline ZScanDest ZScanText(char* buffer, size_t capacity) {
    return ZScanDest(buffer, capacity);
}

// The scanf-like reader of every text file: "%d", "%f", "%x", "%s" (a word) and "%n" (the rest
// of the line) conversions, one destination each, in order. A destination of the wrong kind for
// its conversion is not written. Returns the number of destinations stored.
int ZFileScanV(ZFile* file, const char* format, const ZScanDest* destinations, int count);

template <typename... Dests> int ZFileScan(ZFile* file, const char* format, Dests&&... dests) {
    if constexpr (sizeof...(Dests) == 0) {
        return ZFileScanV(file, format, nullptr, 0);
    } else {
        const ZScanDest list[] = {ZScanDest(dests)...};
        return ZFileScanV(file, format, list, static_cast<int>(sizeof...(Dests)));
    }
}

// Opens a table text whose first number ("%d") is the count of records that follow, and reads
// that count; null, with a count of 0, when the file is missing. The count is only what the file
// promises: readers stop at the end of the data as well.
std::unique_ptr<ZFile> ZOpenCountedTable(const char* path, int32_t& count);
