#pragma once

#include <string>

#include "tools/mkmap/BspData.h"
#include "tools/mkmap/MapDescription.h"

namespace mkmap {

// Half-extents of the cubes the three collision hulls are grown by. The game sweeps spheres and
// picks a hull by the sphere's radius (up to 4, up to 8, larger), so each hull is the world grown
// by a cube of the largest radius it serves; hull 2 serves everything up to 16.
constexpr float HullHalfSizes[3] = {4.0f, 8.0f, 16.0f};

// Texture-space distance between luxels and the largest light map side the loader keeps.
constexpr float LuxelSpacing = 16.0f;
constexpr int MaxLuxels = 16;

// Builds every lump of the map: the node tree over the open boxes, the faces on their solid
// sides with light maps lit by the description's lights, the collision hulls and the entities.
bool CompileMap(const MapDescription& map, BspData& out, std::string& error);

} // namespace mkmap
