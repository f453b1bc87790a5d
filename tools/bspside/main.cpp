// bspside: writes the side files of a map from the data the engine computes, so that shipped
// maps load without tracing.
//   bspside MAP.bsp [--floor FLOOR.txt]
// MAP.nlf and MAP.lts are always written; MAP.lsf when a floor table is given; MAP.wyp when
// MAP.wnd (the level's walk nodes) lies beside the map.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZFile.h"
#include "foundation/ZFileScan.h"
#include "map/ZWalkNodes.h"
#include "map/ZWorldMap.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: bspside MAP.bsp [--floor FLOOR.txt]\n");
    return 2;
}

// The level's floor table: lines of texture name and material number, as the game reads it.
bool ReadFloorTable(const char* path, std::vector<std::string>& names,
                    std::vector<uint8_t>& materials) {
    std::unique_ptr<ZFile> f(ZOpenFile(path, kFileReadBlock));
    if (!f)
        return false;
    for (int32_t i = 0; i < 128; ++i) {
        char name[64] = {};
        int32_t material = 0;
        ZFileScan(f.get(), "%s %d", name, &material);
        if (!name[0])
            break;
        names.push_back(name);
        materials.push_back(uint8_t(material));
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage();
    const char* mapPath = argv[1];
    const char* floorPath = nullptr;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--floor") == 0 && i + 1 < argc)
            floorPath = argv[++i];
        else
            return Usage();
    }
    ZWorldMap map(nullptr);
    if (!map.LoadMap(mapPath)) {
        std::fprintf(stderr, "bspside: %s: %s\n", mapPath, map.Error().c_str());
        return 1;
    }
    int failures = 0;
    auto write = [&](bool ok, const std::string& file) {
        if (ok) {
            std::printf("wrote %s\n", file.c_str());
        } else {
            std::fprintf(stderr, "bspside: cannot write %s\n", file.c_str());
            ++failures;
        }
    };
    std::string nlf = map.SideFilePath(".nlf");
    std::string lts = map.SideFilePath(".lts");
    write(map.WriteNeighbourFile(nlf), nlf);
    write(map.WriteLightFile(lts), lts);
    if (floorPath) {
        std::vector<std::string> names;
        std::vector<uint8_t> materials;
        if (!ReadFloorTable(floorPath, names, materials)) {
            std::fprintf(stderr, "bspside: cannot read the floor table %s\n", floorPath);
            return 1;
        }
        std::vector<const char*> pointers;
        for (const std::string& n : names)
            pointers.push_back(n.c_str());
        // The floor data is computed here, never taken from an old file.
        std::string lsf = map.SideFilePath(".lsf");
        std::remove(lsf.c_str());
        map.ApplyFloorTable(pointers.data(), materials.data(), int32_t(names.size()));
        write(map.WriteFloorFile(lsf, pointers.data(), materials.data(), int32_t(names.size())),
              lsf);
    }
    std::vector<float> nodes;
    std::string wnd = map.SideFilePath(".wnd");
    if (ZReadWalkNodes(wnd.c_str(), nodes)) {
        map.SetWaypoints(nodes.data(), int32_t(nodes.size() / 3), 0);
        std::string wyp = map.SideFilePath(".wyp");
        write(map.WriteWaypointFile(wyp), wyp);
    }
    std::printf("%s: %zu leaves, %zu faces, %zu lights, %d light-map pages\n", mapPath,
                map.Leaves().size(), map.Faces().size(), map.Lights().size(),
                map.LightmapPageCount());
    return failures ? 1 : 0;
}
