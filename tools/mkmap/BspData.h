#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The records of a version 30 BSP file as they are written, z up.
namespace mkmap {

struct BspPlane {
    float normal[3];
    float dist; // normal . p = dist on the plane
    int32_t type;
};

struct BspNode {
    int32_t plane;
    int16_t children[2]; // >= 0 node, < 0 leaf ~child
    int16_t mins[3], maxs[3];
    uint16_t firstFace, faceCount;
};

struct BspTexInfo {
    float s[4], t[4]; // axis and offset
    int32_t texture;
    int32_t flags;
};

struct BspFace {
    uint16_t plane, side;
    int32_t firstEdge;
    uint16_t edgeCount, texInfo;
    uint8_t styles[4];
    int32_t lightOffset;
};

struct BspClipNode {
    int32_t plane;
    int16_t children[2]; // >= 0 clip node, -1 open, -2 solid
};

struct BspLeaf {
    int32_t contents; // -1 open, -2 solid
    int32_t visOffset;
    int16_t mins[3], maxs[3];
    uint16_t firstMark, markCount;
    uint8_t ambient[4];
};

struct BspTexture {
    char name[16];
    uint32_t width, height;
};

struct BspModel {
    float mins[3], maxs[3], origin[3];
    int32_t headNodes[4];
    int32_t visLeaves, firstFace, faceCount;
};

struct BspData {
    std::string entities;
    std::vector<BspPlane> planes;
    std::vector<BspTexture> textures;
    std::vector<float> vertices; // x, y, z per vertex
    std::vector<BspNode> nodes;
    std::vector<BspTexInfo> texInfos;
    std::vector<BspFace> faces;
    std::vector<uint8_t> lighting;
    std::vector<BspClipNode> clipNodes;
    std::vector<BspLeaf> leaves;
    std::vector<uint16_t> markSurfaces;
    std::vector<uint16_t> edges; // two vertex indices per edge
    std::vector<int32_t> surfEdges;
    std::vector<BspModel> models;

    // The whole file: header and lumps, each lump on a 4-byte boundary.
    std::vector<uint8_t> Serialise() const;
};

} // namespace mkmap
