#pragma once

#include <cstdint>

// Records of a loaded world map, in the engine's coordinates (y up).

struct ZMapPlane {
    float normal[3];
    float dist; // a point p lies on the plane when normal . p + dist = 0, in front when > 0
};

struct ZMapVertex {
    float position[3];
    int32_t lightIndex; // per-vertex lighting record of the drawing code, -1 = none
};

// Children: >= 0 a node index, < 0 the leaf ~child.
struct ZMapNode {
    int32_t children[2]; // front, back
    int32_t plane;
    uint16_t firstFace;
    uint16_t faceCount;
    int32_t parent; // -1 for a root
};

// Children: >= 0 a clip node, -2 solid, other negative values empty.
struct ZMapClipNode {
    int32_t plane;
    int32_t children[2];
};

struct ZMapLeaf {
    float mins[3];
    float maxs[3];
    float centre[3];
    int32_t visOffset; // into the visibility data, -1 = none
    int32_t parent;
    uint16_t firstMark;
    uint16_t markCount;
    int16_t firstBrush; // -1 = none
    int32_t contents;
};

enum ZMapTextureKind : uint8_t { kTextureOrdinary = 0, kTextureSky = 1, kTextureTranslucent = 2 };

struct ZMapTexture {
    char name[17];
    int32_t width;
    int32_t height;
    uint8_t kind;
    int32_t handle;
};

struct ZMapFace {
    uint8_t side;
    int32_t texture;
    int32_t firstVertex;
    int32_t vertexCount;
    uint32_t drawFlags;
    float s[4]; // axis and offset
    float t[4];
    float plane[4];
    float lightS; // smallest s and t of the light map, in texture units
    float lightT;
};

struct ZMapFaceLight {
    uint8_t styleMask;
    uint8_t styles[4]; // 255 = none
    int32_t page;      // index of the light-map page, -1 = no light map
    int32_t pageX, pageY;
    uint8_t sizeClass; // (height > 7) x 2 + (width > 7)
    uint8_t width, height;
    int32_t pageHandle;
    float pageU, pageV; // page position as fractions x / 128, y / 256
    // Where the face's light map is now: its load-time map, a composed block, or black.
    int32_t currentHandle;
    float currentU, currentV;
    uint8_t activeStyles; // bit k: style slot k is switched on
    int32_t block;        // composed block, -1 = none
};

struct ZMapFaceVertex {
    int32_t vertex;
    float u, v;         // texture
    float pageU, pageV; // light map in its page
    float faceU, faceV; // light map within the face
};

struct ZMapBrushModel {
    int32_t firstFace;
    int32_t faceCount;
    float mins[3];
    float maxs[3];
    int32_t next; // next brush model in the same leaf, -1 = none
};

struct ZMapLight {
    float position[3];
    int32_t reserved;
    uint8_t colour[4]; // red, green, blue, intensity
    uint8_t style;
    char group[23];
    int32_t on;
    int32_t changed;
    int32_t unused;
    int32_t leaf;
};

// A waypoint of the path graph and its links (costs are distances).
struct ZMapWaypoint {
    float position[3];
    int32_t firstLink;
    int16_t linkCount;
};

struct ZMapWaypointLink {
    int16_t target;
    float cost;
};

// The light at a point for models: position of the chosen light, then the shadow-side and
// lit-side colours (0xRRGGBB).
struct ZMapLightAtPoint {
    float position[3];
    uint32_t shadow;
    uint32_t lit;
};
