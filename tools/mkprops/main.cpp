// mkprops: writes the demo's prop models (a classroom door, a key, a sheet of paper and a
// labyrinth piece) as ".pet" files.
//
//     mkprops OUTPUT_FOLDER
//
// The door is 40 wide, 60 high and 4 thick, hinged at its left edge; "열기" swings it a quarter
// turn over one second and goes on into "열림", which holds it open. Its bound box "bound0" and
// its clickable region "손잡이" (handle) follow the leaf. The key is a small box lying on the
// floor with the region "열쇠" (key). The sheet of paper (a diary page, or the diary itself) lies
// flat with the region "쪽지" (note); the labyrinth piece is a small tile with the region "조각"
// (piece).
#include <cstdio>
#include <string>

#include "model/ZPetWriter.h"

namespace {

void AddBox(ZPetData& d, uint8_t bone, const float* lo, const float* hi) {
    static const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                    {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    static const float normals[6][3] = {{0, 0, -1}, {0, 0, 1},  {0, -1, 0},
                                        {0, 1, 0},  {-1, 0, 0}, {1, 0, 0}};
    const int32_t base = int32_t(d.vertices.size());
    for (int c = 0; c < 8; ++c) {
        ZPetData::Vertex v;
        v.p[0] = (c & 1) ? hi[0] : lo[0];
        v.p[1] = (c & 2) ? hi[1] : lo[1];
        v.p[2] = (c & 4) ? hi[2] : lo[2];
        v.weights = {{255, bone}};
        d.vertices.push_back(v);
    }
    for (int f = 0; f < 6; ++f)
        for (int t = 0; t < 2; ++t) {
            const int k[3] = {0, t ? 2 : 1, t ? 3 : 2};
            ZPetData::Triangle tri;
            for (int i = 0; i < 3; ++i)
                tri.c[i] = ZCorner{base + faces[f][k[i]],
                                   {normals[f][0], normals[f][1], normals[f][2]},
                                   float(k[i] == 2 || k[i] == 3),
                                   float(k[i] == 0 || k[i] == 3)};
            tri.texture = 0;
            d.triangles.push_back(tri);
        }
}

ZPetData::Node BoxNode(const char* name, const char* bone, const float* lo, const float* hi) {
    ZPetData::Node n;
    n.name = name;
    n.bone = bone;
    for (int k = 0; k < 3; ++k) {
        n.box[k] = lo[k];
        n.box[3 + k] = hi[k];
    }
    return n;
}

ZPetData Door() {
    ZPetData d;
    d.textures = {{"door_wood.bmp"}};
    d.bones.resize(2);
    d.bones[0].name = "root";
    d.bones[1].name = "leaf";
    const float lo[3] = {0, 0, -2}, hi[3] = {40, 60, 2};
    AddBox(d, 1, lo, hi);
    ZPetData::Keys k;
    k.bone = 1;
    const float h = 0.7071068f;
    k.rotations = {{0, {0, 0, 0, 1}}, {1, {0, h, 0, h}}, {2, {0, h, 0, h}}};
    d.keys = {k};
    d.motions = {{"서있기", 0, 0, "", "blending", 0, ""},
                 {"열기", 0, 1, "열림", "loop", 0, ""},
                 {"열림", 1, 1.01f, "열림", "loop", 0, ""}};
    d.nodes = {BoxNode("bound0", "leaf", lo, hi), BoxNode("손잡이", "leaf", lo, hi)};
    return d;
}

ZPetData Key() {
    ZPetData d;
    d.textures = {{"key.bmp"}};
    d.bones.resize(1);
    d.bones[0].name = "root";
    const float lo[3] = {-3, 0, -1.5f}, hi[3] = {3, 1, 1.5f};
    AddBox(d, 0, lo, hi);
    d.motions = {{"서있기", 0, 0, "", "blending", 0, ""}};
    // The region is larger than the key so that it is easy to point at on the floor.
    const float rlo[3] = {-6, 0, -6}, rhi[3] = {6, 4, 6};
    d.nodes = {BoxNode("열쇠", "root", rlo, rhi)};
    return d;
}

// A thin box lying on the floor with one clickable region around it, larger than the box so that
// it is easy to point at.
ZPetData FloorThing(const char* texture, const float* lo, const float* hi, const char* region) {
    ZPetData d;
    d.textures = {{texture}};
    d.bones.resize(1);
    d.bones[0].name = "root";
    AddBox(d, 0, lo, hi);
    d.motions = {{"서있기", 0, 0, "", "blending", 0, ""}};
    const float rlo[3] = {lo[0] - 3, 0, lo[2] - 3}, rhi[3] = {hi[0] + 3, 4, hi[2] + 3};
    d.nodes = {BoxNode(region, "root", rlo, rhi)};
    return d;
}

ZPetData Page() {
    const float lo[3] = {-4, 0, -5}, hi[3] = {4, 0.3f, 5};
    return FloorThing("paper.bmp", lo, hi, "쪽지");
}

ZPetData Piece() {
    const float lo[3] = {-2.5f, 0, -2.5f}, hi[3] = {2.5f, 1.5f, 2.5f};
    return FloorThing("piece.bmp", lo, hi, "조각");
}

bool Write(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "mkprops: %s: cannot write\n", path.c_str());
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkprops OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    return Write(folder + "/door.pet", ZWritePet(Door())) &&
                   Write(folder + "/key.pet", ZWritePet(Key())) &&
                   Write(folder + "/page.pet", ZWritePet(Page())) &&
                   Write(folder + "/piece.pet", ZWritePet(Piece()))
               ? 0
               : 1;
}
