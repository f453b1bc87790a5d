/*
 * Gives the scene a maker that returns a newly loaded world map, or deletes it and returns null
 * when loading fails.
 */
#include "map/ZMapMakers.h"

#include "map/ZWorldMap.h"
#include "render/ZRenderer.h"

namespace {

ZWorldMap* MakeWorldMap(ZRenderer* scene, const char* path) {
    auto* map = new ZWorldMap(scene);
    if (!map->LoadMap(path)) {
        delete map;
        return nullptr;
    }
    return map;
}

} // namespace

void ZInstallMapMakers(ZRenderer& scene) {
    scene.worldMaker = MakeWorldMap;
}
