#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <string>

#include "foundation/ZTables.h"
#include "model/ZPetWriter.h"

namespace dusk::test {

// The model a description makes, read through the ".pet" reader; null when it is refused.
inline std::unique_ptr<ZModel> LoadPet(const ZPetData& d) {
    ZBuildSharedTables();
    const std::string bytes = ZWritePet(d);
    auto m = std::make_unique<ZModel>();
    if (m->LoadBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "t.pet") != 0)
        return nullptr;
    return m;
}

// Runs a command; its standard output, and its exit status in status.
inline std::string RunTool(const std::string& command, int& status) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) {
        status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    const int raw = pclose(p);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

// A small figure: "root" with "arm" 10 units up, a quad of four vertices on the arm (one shared
// with the root by weights 128/127), a texture table of two, a walk motion and a few events and
// nodes.
inline ZPetData SmallFigure() {
    ZPetData d;
    d.textures = {{"skin.bmp"}, {"~glow.bmp", 0, 1, 128}};
    d.bones.resize(2);
    d.bones[0].name = "root";
    d.bones[1].name = "arm";
    d.bones[1].parent = 0;
    d.bones[1].rest[10] = 10.0f;
    auto vertex = [](float x, float y, float z, std::vector<std::pair<uint8_t, uint8_t>> w) {
        ZPetData::Vertex v;
        v.p[0] = x, v.p[1] = y, v.p[2] = z;
        v.weights = std::move(w);
        return v;
    };
    d.vertices = {vertex(0, 10, 0, {{255, 1}}), vertex(4, 10, 0, {{255, 1}}),
                  vertex(4, 14, 0, {{255, 1}}), vertex(0, 14, 0, {{128, 1}, {127, 0}})};
    auto tri = [](int a, int b, int c, uint8_t texture) {
        ZPetData::Triangle t;
        const int v[3] = {a, b, c};
        for (int k = 0; k < 3; ++k)
            t.c[k] = ZCorner{v[k], {0, 0, 0}, float(k == 1), float(k == 2)};
        t.texture = texture;
        return t;
    };
    d.triangles = {tri(0, 1, 2, 0), tri(0, 2, 3, 0)};
    ZPetData::Keys arm;
    arm.bone = 1;
    arm.positions = {{0, 0, 10, 0}, {1, 0, 20, 0}};
    arm.rotations = {{0, {0, 0, 0, 1}}, {2, {0, 0, 1, 0}}};
    d.keys = {arm};
    d.motions = {{"걷기", 0, 1, "걷기", "Blending", 0, "walk"},
                 {"서있기", 0.5f, 0.5f, "서있기", "BLENDING", 0, ""},
                 {"넘어가기", 0, 1, "서있기", "loop", 0.5f, ""}};
    d.events = {{3, "msg(sfx,step)msg(floor,1)", 0}, {15, "faceani,blink", 7}};
    ZPetData::Node hand;
    hand.name = "hand";
    hand.bone = "arm";
    hand.text = "*lum1";
    hand.box[3] = hand.box[4] = hand.box[5] = 2;
    ZPetData::Node armBox;
    armBox.name = "arm"; // a bone name: the box goes to the bone
    armBox.bone = "arm";
    armBox.box[0] = -1, armBox.box[3] = 5, armBox.box[4] = 5, armBox.box[5] = 1;
    d.nodes = {hand, armBox};
    return d;
}

// Adds a box on one bone (every vertex wholly on it), faces wound so that (p1 - p0) x (p2 - p0)
// points out, with those normals written.
inline void AddBox(ZPetData& d, uint8_t bone, const float* lo, const float* hi, uint8_t texture) {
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
            static const float uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
            ZPetData::Triangle tri;
            for (int i = 0; i < 3; ++i)
                tri.c[i] = ZCorner{base + faces[f][k[i]],
                                   {normals[f][0], normals[f][1], normals[f][2]},
                                   uv[k[i]][0],
                                   uv[k[i]][1]};
            tri.texture = texture;
            d.triangles.push_back(tri);
        }
}

// A body box on the root and an arm box on a bone that swings about z over one second.
inline ZPetData SwingingFigure() {
    ZPetData d;
    d.textures = {{"none.bmp"}};
    d.bones.resize(2);
    d.bones[0].name = "root";
    d.bones[1].name = "arm";
    d.bones[1].rest[9] = 4.0f;
    d.bones[1].rest[10] = 10.0f;
    const float bodyLo[3] = {-4, 0, -2}, bodyHi[3] = {4, 12, 2};
    const float armLo[3] = {4, 8, -1}, armHi[3] = {12, 10, 1};
    AddBox(d, 0, bodyLo, bodyHi, 0);
    AddBox(d, 1, armLo, armHi, 0);
    ZPetData::Keys k;
    k.bone = 1;
    k.positions = {{0, 4, 10, 0}};
    k.rotations = {{0, {0, 0, 0, 1}}, {1, {0, 0, 0.7071068f, 0.7071068f}}};
    d.keys = {k};
    d.motions = {{"흔들기", 0, 1, "흔들기", "blending", 0, ""}};
    return d;
}

} // namespace dusk::test
