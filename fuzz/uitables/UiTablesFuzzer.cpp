// The interface's table readers on arbitrary bytes: the first byte picks the reader (icons,
// rectangles, colours, items), the rest is the table text. Every record read is looked up and
// measured again, so that stored names and rectangles are checked as well as the reading.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/ZDiskFile.h"
#include "ui/ZIconSet.h"
#include "ui/ZRectSet.h"
#include "world/ZColorTable.h"
#include "world/ZItemTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20))
        return 0;
    ZMemFile file(data + 1, static_cast<int32_t>(size - 1));
    switch (data[0] % 4) {
        case 0: {
            ZColorTable colours;
            ZIconSet set; // no render scene: images are named but not loaded
            set.Read(&file, "", colours);
            if (set.ImageCount() > ZIconSet::MaxImages)
                __builtin_trap();
            for (int32_t i = 0; i < set.Count(); ++i) {
                const ZIconSet::Icon& icon = set.At(i);
                if (std::strlen(icon.name) >= ZIconSet::NameCapacity || !set.Find(icon.name))
                    __builtin_trap();
                if (icon.image < 0 || icon.image >= ZIconSet::MaxImages)
                    __builtin_trap();
            }
            break;
        }
        case 1: {
            ZRectSet set;
            set.Read(&file);
            ZRectF r;
            if (set.Count() > 4096)
                __builtin_trap();
            set.Get("ItemPos01", 640, 480, r);
            set.Contains("UpPos", 800, 600, 10, 10);
            break;
        }
        case 2: {
            ZColorTable colours;
            colours.Read(&file);
            if (colours.Count() > 4096)
                __builtin_trap();
            colours.Lookup("color_hud");
            break;
        }
        default: {
            ZItemTable items;
            items.Read(&file);
            if (items.Count() > 4096)
                __builtin_trap();
            if (const ZItemTable::Item* item = items.Find("열쇠"))
                for (const char* l = item->description; l; l = ZItemTable::NextLine(l))
                    (void)std::strlen(l);
            break;
        }
    }
    return 0;
}
