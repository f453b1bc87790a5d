// Map loading on arbitrary bytes.
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/FuzzScratch.h"
#include "map/ZWorldMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzScratch scratch;
    const std::string path = scratch.File("input.bsp");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    ZWorldMap map(nullptr);
    if (map.LoadMap(path.c_str())) {
        // A map that loads answers queries without reading outside its data.
        const float p[3] = {0, 0, 0}, d[3] = {100, -100, 50};
        map.TraceRay(p, d);
        for (int hull = -1; hull < 3; ++hull)
            map.TraceHull(p, d, hull, nullptr);
        std::vector<float> path;
        map.FindPath(p, d, path);
    }
    // The map and any side file computed beside it.
    scratch.Clear();
    return 0;
}
