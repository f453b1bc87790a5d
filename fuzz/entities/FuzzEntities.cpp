// The entity text parser and value scanner on arbitrary text.
#include <cstdint>

#include "map/ZEntityList.h"

// Parses the input once, searches the list to exhaustion, then scans each entry by index with
// three formats, ignoring the results.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZEntityList list;
    list.Parse(reinterpret_cast<const char*>(data), size);
    // Ends only on a null result, so a search that stopped advancing would hang here.
    for (auto* e = list.FindEntity("light"); e; e = list.FindEntity(""))
        ;
    for (int32_t i = 0; i < list.Count(); ++i) {
        float f[3];
        int32_t d[4];
        char s[8];
        ZEntityList::ScanEntity(list.At(i), "origin %f %f %f", &f[0], &f[1], &f[2]);
        ZEntityList::ScanEntity(list.At(i), "_light %d %d %d %d", &d[0], &d[1], &d[2], &d[3]);
        ZEntityList::ScanEntity(list.At(i), "classname %s %x", s, &d[0]);
    }
    return 0;
}
