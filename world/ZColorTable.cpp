#include "world/ZColorTable.h"

#include <memory>

#include "foundation/ZFile.h"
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
    int32_t declared = 0;
    std::unique_ptr<ZFile> file = ZOpenCountedTable(path, declared);
    if (!file)
        return 1;
    for (int32_t i = 0; i < declared; ++i) {
        auto entry = std::make_unique<Entry>();
        int32_t a = 0, r = 0, g = 0, b = 0;
        ZFileScan(file.get(), "%s %d %d %d %d", entry->name, &a, &r, &g, &b);
        if (entry->name[0] == '\0')
            break;
        entry->argb = (static_cast<uint32_t>(a & 255) << 24) |
                      (static_cast<uint32_t>(r & 255) << 16) |
                      (static_cast<uint32_t>(g & 255) << 8) | static_cast<uint32_t>(b & 255);
        index.Append(entry.get(), entry->name);
        entries.Append(entry.release()); // the table frees it in Clear
        ++count;
    }
    return 0;
}

const ZColorTable::Entry* ZColorTable::Find(const char* name) const {
    return name ? index.Find(name) : nullptr;
}

uint32_t ZColorTable::Lookup(const char* name) const {
    const Entry* e = Find(name);
    return e ? e->argb : 0xFFFFFFFFu;
}

ZColorTable& ZGlobalColorTable() {
    static ZColorTable table;
    return table;
}
