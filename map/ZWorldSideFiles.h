#pragma once

#include <cstdint>
#include <string>

class ZWorldMap;

// The side data of a world map (".nlf" neighbours, ".lts" leaf lights, ".lsf" floor materials,
// ".wyp" waypoints): taken from the side files when they match the map, computed otherwise, and
// written by the side-file tool. Every count and index in a file is checked against the bytes
// left and against the table it points into; any mismatch means the data is computed instead.
class ZWorldSideFiles {
  public:
    explicit ZWorldSideFiles(ZWorldMap& map) : map(map) {}

    void ReadOrComputeNeighbours();
    void ReadOrComputeLeafLights();
    void ApplyFloorTable(const char* const* names, const uint8_t* materials, int32_t count);
    void SetWaypoints(const float* positions, int32_t count, int32_t flags);

    bool WriteNeighbourFile(const std::string& file) const;
    bool WriteLightFile(const std::string& file) const;
    bool WriteFloorFile(const std::string& file, const char* const* names, const uint8_t* materials,
                        int32_t count) const;
    bool WriteWaypointFile(const std::string& file) const;

  private:
    bool ReadNeighbourFile();
    void ComputeNeighbours();
    bool ReadLightFile();
    void ComputeLeafLights();

    ZWorldMap& map;
};
