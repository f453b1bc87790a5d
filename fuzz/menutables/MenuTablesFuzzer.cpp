// The four menu table readers on the same arbitrary bytes, then a lookup of every record read.
#include <cstddef>
#include <cstdint>

#include "foundation/ZDiskFile.h"
#include "ui/ZMenuTables.h"

// Each reader gets its own file over the same bytes, so it starts at the beginning whatever the
// previous one consumed. Broken limits or failed lookups trap; malformed input alone is no
// failure.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    const int32_t n = static_cast<int32_t>(size);
    {
        ZMemFile file(data, n);
        ZMenuRects rects;
        rects.Read(&file);
        if (rects.Count() > ZMenuTable::MaxCount)
            __builtin_trap();
        // Only a non-null result is required, so a name that occurs twice may find either record.
        for (int32_t i = 0; i < rects.Count(); ++i)
            if (!rects.Find(rects.At(i)->name))
                __builtin_trap();
    }
    {
        ZMemFile file(data, n);
        ZMenuIcons icons;
        icons.Read(&file, "data/misc/menu/");
        if (icons.ImageCount() > ZMenuIcons::MaxImages)
            __builtin_trap();
        // An icon's image index must lie below the number of images actually read, not merely
        // below the maximum.
        for (int32_t i = 0; i < icons.IconCount(); ++i)
            if (icons.IconAt(i).image >= icons.ImageCount() || !icons.Find(icons.IconAt(i).name))
                __builtin_trap();
    }
    for (ZMenuTexts::Kind kind : {ZMenuTexts::Kind::Texts, ZMenuTexts::Kind::Titles}) {
        ZMemFile file(data, n);
        ZMenuTexts texts;
        texts.Read(&file, kind);
        for (int32_t i = 0; i < texts.Count(); ++i)
            if (!texts.Find(texts.At(i).name))
                __builtin_trap();
    }
    return 0;
}
