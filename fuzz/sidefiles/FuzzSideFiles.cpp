// The side-file readers on arbitrary bytes, beside a small real map. The first input byte picks
// the file (neighbours, leaf lights, floor materials, waypoints, walk nodes).
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/FuzzScratch.h"
#include "map/ZWalkNodes.h"
#include "map/ZWorldMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzScratch scratch;
    static const std::string base = scratch.File("map");
    static bool ready = [] {
        std::ifstream in(DUSK_TESTDATA_DIR "/maps/bsp30/hl_liquids.bsp", std::ios::binary);
        std::vector<char> map((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
        std::ofstream out(base + ".bsp", std::ios::binary);
        out.write(map.data(), std::streamsize(map.size()));
        return !map.empty();
    }();
    if (!ready || size == 0)
        return 0;
    static const char* kinds[] = {".nlf", ".lts", ".lsf", ".wyp", ".wnd"};
    const char* ext = kinds[data[0] % 5];
    std::string side = base + ext;
    std::FILE* f = std::fopen(side.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
    ZWorldMap map(nullptr);
    if (map.LoadMap((base + ".bsp").c_str())) {
        const char* names[] = {"hltest", "!liquidtest"};
        const uint8_t materials[] = {1, 2};
        map.ApplyFloorTable(names, materials, 2);
        std::vector<float> nodes;
        ZReadWalkNodes(side.c_str(), nodes);
        const float points[6] = {32, 52, 16, 64, 52, 16};
        map.SetWaypoints(points, 2, 1);
    }
    // Everything but the map: this input's side file and any the map computed.
    scratch.Clear("map.bsp");
    return 0;
}
