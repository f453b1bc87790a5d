#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The text description of a map made of axis-aligned boxes, in file coordinates (z up).
namespace mkmap {

// Every point lies within +-MaxCoordinate, well inside the 16-bit boxes of the file; at most
// MaxBoxes rooms, doors and panels keep the cell grid small.
constexpr float MaxCoordinate = 4000.0f;
constexpr size_t MaxBoxes = 96;
// A flight of stairs becomes one room per step.
constexpr int MaxSteps = 32;

struct Box {
    float mins[3] = {0, 0, 0};
    float maxs[3] = {0, 0, 0};
};

struct TextureDef {
    std::string name;    // up to 15 characters: the WAD3 lump name the map refers to
    std::string pattern; // one of the painter's patterns
    int width = 64, height = 64;
};

// An open box: a room or a door opening. Doors are listed after the rooms, so a cell inside a
// room takes the room's textures and only the opening itself takes the door's.
struct Space {
    std::string name;
    Box box;
    std::string floor, wall, ceiling;
    bool door = false;
};

// A flat box on a wall, floor or ceiling plane that carries its own texture, fitted once across
// the panel (a blackboard).
struct Panel {
    Box box;
    std::string texture;
};

// A flight of stairs before it becomes rooms: the whole volume (its floor the foot of the stairs,
// its top the ceiling), the height climbed, the number of steps and the direction of the climb
// (axis 0 or 1, sign +1 or -1).
struct Stairs {
    std::string name;
    Box box;
    float rise = 0;
    int steps = 0;
    int axis = 0, sign = 1;
    std::string floor, wall, ceiling;
};

// The open box of each step, lowest first: step k covers the k-th slice of the run and its floor
// stands (k + 1) steps above the foot.
std::vector<Space> StepRooms(const Stairs& stairs);

struct Light {
    float origin[3] = {0, 0, 0};
    int colour[4] = {255, 255, 255, 200}; // red, green, blue, brightness
    int style = 0;
    std::string group; // the light group a light of style 1 or more is switched with
};

struct MapDescription {
    std::string wad = "data/map/texture/duskhall.wad";
    std::string message;
    float ambient[3] = {8, 8, 10};
    float falloff = 64; // distance up to which a light gives its full brightness
    // Faces are cut at multiples of this many units on each axis (0: only where light maps need
    // it). Small faces keep the error of drawing without perspective correction small, and
    // cutting on one world grid gives neighbouring faces matching corners.
    float subdivide = 64;
    std::vector<TextureDef> textures;
    std::vector<Space> spaces; // rooms first, then doors
    std::vector<Panel> panels;
    std::vector<Light> lights;
    bool hasStart = false;
    float start[3] = {0, 0, 0};
    int startAngle = 0;

    const TextureDef* FindTexture(const std::string& name) const;
};

// Reads the description; false with "line N: reason" in error on any malformed line.
bool ParseDescription(const std::string& text, MapDescription& out, std::string& error);

} // namespace mkmap
