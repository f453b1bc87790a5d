/*
 * Reads named colours from a counted text file and looks them up by name. Each entry sits in two
 * lists: entries owns it and index finds it, so Clear deletes through entries and then empties
 * both.
 */
#include "world/ZColorTable.h"

#include <memory>

#include "foundation/ZCountedLines.h"
#include "foundation/ZFileScan.h"
#include "foundation/ZText.h"

ZColorTable::~ZColorTable() {
    Clear();
}

void ZColorTable::Clear() {
    for (Entry* e = entries.First(); e; e = entries.Next())
        delete e;
    entries.Clear();
    index.Clear();
    count = 0;
}

int32_t ZColorTable::Load(const char* path) {
    Clear();
    std::unique_ptr<ZFile> file = ZOpenFile(path, kFileReadBlock);
    if (!file)
        return 1;
    Read(file.get());
    return 0;
}

void ZColorTable::Read(ZFile* file) {
    Clear();
    ZCountedLines table;
    table.Attach(file);
    const int32_t declared = table.ReadCount();
    for (int32_t i = 0; i < declared; ++i) {
        ZFile* line = table.NextLine();
        if (!line)
            break;
        auto entry = std::make_unique<Entry>();
        int32_t a = 0, r = 0, g = 0, b = 0;
        ZFileScan(line, "%s %d %d %d %d", entry->name, &a, &r, &g, &b);
        // make_unique zeroes the entry, so a line that gave no name is seen here and dropped, and
        // the entry is freed.
        if (entry->name[0] == '\0')
            continue;
        // Only the low byte of each number counts: 255 255 128 0 gives 0xFFFF8000, and 256 becomes
        // 0.
        entry->argb = (static_cast<uint32_t>(a & 255) << 24) |
                      (static_cast<uint32_t>(r & 255) << 16) |
                      (static_cast<uint32_t>(g & 255) << 8) | static_cast<uint32_t>(b & 255);
        index.Append(entry.get(), entry->name);
        entries.Append(entry.release()); // the table frees it in Clear
        ++count;
    }
}

const ZColorTable::Entry* ZColorTable::Find(const char* name) const {
    return name ? index.Find(name) : nullptr;
}

uint32_t ZColorTable::Lookup(const char* name) const {
    // A stored opaque white looks the same as a missing name here; Find tells them apart.
    const Entry* e = Find(name);
    return e ? e->argb : 0xFFFFFFFFu;
}

ZColorTable& ZGlobalColorTable() {
    static ZColorTable table;
    return table;
}
