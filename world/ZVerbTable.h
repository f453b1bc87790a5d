#pragma once

#include <cstdint>

class ZList;

// The 92 message verbs and their codes (0 to 86, 42 unused), in the order the table is filled.
struct ZVerbEntry {
    const char* verb; // CP949 bytes
    int32_t code;
};

constexpr int32_t kVerbCount = 92;
extern const ZVerbEntry kVerbEntries[kVerbCount];

// The global keyed verb table (32 nodes per block, 256 buckets); values are the codes. Filled once
// by the global start-up; empty before.
ZList& ZVerbTable();
void ZFillVerbTable();
