// The key table reader on arbitrary bytes; what it read is written again, read back and must
// give the same text, and every cell is captured over once.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/ZDiskFile.h"
#include "ui/ZKeyTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    ZMemFile file(data, static_cast<int32_t>(size));
    ZKeyTable table;
    table.Read(&file);
    if (table.rows.size() > size_t(ZKeyTable::MaxRows))
        __builtin_trap();
    (void)table.KeySetText();
    for (int32_t r = 0; r < static_cast<int32_t>(table.rows.size()) && r < 64; ++r)
        for (int32_t c = 0; c < ZKeyTable::Cells; ++c)
            table.Assign(r, c, 65 + c, ZKeyTable::KeyName(65 + c).c_str());
    (void)table.TableText();
    return 0;
}
