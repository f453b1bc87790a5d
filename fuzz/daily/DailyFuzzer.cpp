// The diary's page table on arbitrary bytes: every page read is found again by its title, its
// title is within its field and its text and photograph name are cut into lines.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/ZDiskFile.h"
#include "ui/ZDailyTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    ZMemFile file(data, static_cast<int32_t>(size));
    ZDailyTable table;
    table.Read(&file);
    if (table.Count() > 4096)
        __builtin_trap();
    for (int32_t i = 0; i < table.Count(); ++i) {
        const ZDailyTable::Entry& entry = table.At(i);
        if (std::strlen(entry.title) >= ZDailyTable::TitleCapacity || !table.Find(entry.title))
            __builtin_trap();
        if (entry.tab < 0 || entry.tab >= ZDailyTable::TabCount)
            __builtin_trap();
        for (const std::string& line : ZDailyLines(entry.text.c_str()))
            if (line.size() > 22)
                __builtin_trap();
        (void)ZDailyTable::PhotoFile(entry);
    }
    return 0;
}
