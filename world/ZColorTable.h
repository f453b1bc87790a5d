#pragma once

#include <cstdint>

#include "foundation/ZListOf.h"

class ZFile;

// Named ARGB colours of the interface, read once at start from "data/misc/gui/color.ini":
// "%d" count, then per colour "%s %d %d %d %d": name and four bytes, the first the top byte.
class ZColorTable {
  public:
    static constexpr int32_t kNameCapacity = 32;
    struct Entry {
        char name[kNameCapacity];
        uint32_t argb;
    };

    ZColorTable() = default;
    ~ZColorTable();
    ZColorTable(const ZColorTable&) = delete;
    ZColorTable& operator=(const ZColorTable&) = delete;

    // 0 on success, 1 when the file cannot be opened (the table is then empty).
    int32_t Load(const char* path);
    // The same from an open stream (not taken over); records end with the data.
    void Read(ZFile* file);
    void Clear();
    const Entry* Find(const char* name) const;
    // The colour of a name, or 0xFFFFFFFF (opaque white, -1) when it is not in the table.
    uint32_t Lookup(const char* name) const;
    int32_t Count() const { return count; }

  private:
    ZListOf<Entry> index{32, 64};
    ZListOf<Entry> entries{32, 0};
    int32_t count = 0;
};

// The program-wide table.
ZColorTable& ZGlobalColorTable();
