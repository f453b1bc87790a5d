#pragma once

#include <cstdint>
#include <string>

class ZBspFile;
class ZWorldMap;

// Reads the lumps of an opened BSP file into a world map: planes, textures, vertices,
// visibility, nodes, faces and their light maps, clip nodes, leaves, the hull roots and brush
// models, then the lights and the start, and cleans the geometry up for drawing. Every count,
// index and offset is checked; the first that does not hold refuses the map with a reason.
class ZWorldMapLoader {
  public:
    ZWorldMapLoader(ZWorldMap& map, const ZBspFile& bsp) : map(map), bsp(bsp) {}

    // False when the map is refused (the map's Error() says why).
    bool Load();

  private:
    bool Fail(const std::string& reason);
    void LoadNamedArchives();
    bool LoadPlanes();
    bool LoadTextures();
    bool LoadNodes();
    bool LoadClipNodes();
    bool LoadLeaves();
    bool LoadFaces();
    bool LoadRoots();
    bool LoadBrushModels();
    void LoadLights();
    bool CheckTrees();
    void CleanUp();
    void ComputeFacePlanes();
    void MakeLightmap(int32_t faceIndex, int32_t lightOffset, const float* sAxis,
                      const float* tAxis);

    ZWorldMap& map;
    const ZBspFile& bsp;
};
