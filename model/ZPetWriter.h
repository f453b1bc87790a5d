#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/ZModel.h"

// What a ".pet" file holds, as the model tools and tests build it. Vertex positions and corner
// normals are in the model's space at rest; bone frames are relative to the parent.
struct ZPetData {
    struct Texture {
        std::string name;
        uint8_t own = 0, group = 0, opacity = 255;
    };
    struct Bone {
        std::string name;
        int32_t parent = 0;
        float rest[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    };
    struct Keys {
        int32_t bone = 0;
        std::vector<ZPositionKey> positions;
        std::vector<ZRotationKey> rotations;
        std::vector<ZScalarKey> scalars;
    };
    struct Vertex {
        float p[3] = {0, 0, 0};
        std::vector<std::pair<uint8_t, uint8_t>> weights; // (weight, bone); they add up to 255
    };
    struct Triangle {
        ZCorner c[3];
        uint8_t texture = 0;
    };
    struct FaceAnim {
        uint8_t group = 0;
        std::string name, texture;
    };
    struct Event {
        int32_t frame = 0;
        std::string text;
        int32_t value = 0;
    };
    struct Motion {
        std::string name;
        float start = 0, end = 0;
        std::string next, mode = "blending";
        float blend = 0;
        std::string remark;
    };
    struct Node {
        int32_t value1 = 0, value2 = 0;
        std::string name, bone, text, text2;
        float box[6] = {0, 0, 0, 0, 0, 0};
    };
    std::vector<Texture> textures;
    std::vector<Bone> bones;
    std::vector<Keys> keys;
    std::vector<Vertex> vertices;
    std::vector<Triangle> triangles;
    std::vector<FaceAnim> faceAnims;
    std::vector<Event> events;
    std::vector<Motion> motions;
    std::vector<Node> nodes;
};

// The file's bytes, "ANIM" last. Names longer than the format holds are cut.
std::string ZWritePet(const ZPetData& data);
