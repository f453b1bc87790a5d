// Mesh building: a bone's triangles grouped by texture and group number, corners merged into
// shared vertices, vertices ordered by how many bones move them and carried into bone space.
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "model/ZFrameOps.h"
#include "model/ZModel.h"

namespace {

constexpr float MergeDistance = 0.00001f;
constexpr float MergeNormal = 0.001f;
constexpr size_t MaxMeshVertices = 65536;

// A merged corner before sorting. Position and weights are read later through source, while u and
// v are already mapped into the texture page and the normal is still in model space.
struct MeshVertex {
    int32_t source;
    float u, v;
    float normal[3];
    int32_t kind; // 0 several bones, 1 one other bone, 2 the mesh's bone
};

// Corners land in cells of the merge distance; only corners of one cell are compared, so two
// corners a hair apart across a cell border stay two vertices, which draws the same.
struct CellKey {
    int64_t x, y, z;
    int32_t bone;
    bool operator==(const CellKey& o) const {
        return x == o.x && y == o.y && z == o.z && bone == o.bone;
    }
};
struct CellHash {
    // The unsigned casts let negative cells and large products wrap without undefined behaviour.
    // Keys that collide are still told apart by operator==.
    size_t operator()(const CellKey& k) const {
        return size_t(uint64_t(k.x) * 73856093u) ^ size_t(uint64_t(k.y) * 19349663u) ^
               size_t(uint64_t(k.z) * 83492791u) ^ size_t(k.bone);
    }
};

// Rounding down, not toward zero, keeps the cells on both sides of zero apart: -0.000005 falls in
// cell -1 and 0.000005 in cell 0. Values that are not finite or too large for the integer go to
// cell 0, as converting them would be undefined.
int64_t Cell(float v) {
    const double c = std::floor(double(v) / MergeDistance);
    return std::isfinite(c) && std::fabs(c) < 9e18 ? int64_t(c) : 0;
}

} // namespace

// Every vertex needs at least one weight, and each triangle's texture must index a record whose
// handle, offset and scale are already set, so ZPackTextures runs first. On failure the meshes
// built so far stay in the model.
bool ZBuildMeshes(ZModel& model, const std::vector<ZSourceVertex>& vertices,
                  std::vector<ZTriangle>& triangles, std::string& error) {
    // The composed rest frames lead from bone space to model space; their inverses bring the
    // source points and normals back into the space of a bone.
    const auto composed = ZComposedRest(model);
    std::vector<std::array<float, 12>> inverse(composed.size());
    for (size_t i = 0; i < composed.size(); ++i)
        ZInvertFrame(composed[i].data(), inverse[i].data());

    std::vector<std::vector<int32_t>> byBone(model.bones.size());
    for (size_t t = 0; t < triangles.size(); ++t) {
        const int32_t own = triangles[t].bone;
        // A triangle with a negative bone goes to the first bone of its first corner, even if its
        // other corners follow different bones.
        const int32_t bone =
            own >= 0 ? own : vertices[size_t(triangles[t].c[0].vertex)].weights[0].first;
        byBone[size_t(bone)].push_back(int32_t(t));
    }

    for (size_t boneIndex = 0; boneIndex < model.bones.size(); ++boneIndex) {
        const std::vector<int32_t>& list = byBone[boneIndex];
        std::vector<bool> assigned(list.size(), false);
        // The first triangle not yet taken opens a mesh and collects all later ones with the same
        // texture handle and group. Its record also supplies the flags, kind, opacity and offset
        // of the whole mesh.
        for (size_t first = 0; first < list.size(); ++first) {
            if (assigned[first])
                continue;
            const ZModel::TextureRecord& rec =
                model.textures[size_t(triangles[size_t(list[first])].texture)];
            std::vector<MeshVertex> verts;
            std::vector<int32_t> corners;
            std::unordered_map<CellKey, std::vector<int32_t>, CellHash> cells;
            for (size_t k = first; k < list.size(); ++k) {
                const ZTriangle& tri = triangles[size_t(list[k])];
                const ZModel::TextureRecord& other = model.textures[size_t(tri.texture)];
                if (assigned[k] || other.handle != rec.handle || other.group != rec.group)
                    continue;
                assigned[k] = true;
                for (const ZCorner& c : tri.c) {
                    const ZSourceVertex& sv = vertices[size_t(c.vertex)];
                    const int32_t bone = sv.weights[0].first;
                    // Records packed into one page share a handle and so a mesh: each corner is
                    // mapped into the page through its own triangle's record.
                    const float u = other.offset[0] + c.u * other.scale[0];
                    const float v = other.offset[1] + c.v * other.scale[1];
                    CellKey key{Cell(sv.p[0]), Cell(sv.p[1]), Cell(sv.p[2]), bone};
                    auto& cell = cells[key];
                    int32_t found = -1;
                    for (int32_t m : cell) {
                        const MeshVertex& mv = verts[size_t(m)];
                        // Texture coordinates must match exactly, while normals may differ by up
                        // to 0.001 in each component. A merged corner keeps the normal of the
                        // first one.
                        if (mv.u == u && mv.v == v &&
                            std::fabs(mv.normal[0] - c.normal[0]) <= MergeNormal &&
                            std::fabs(mv.normal[1] - c.normal[1]) <= MergeNormal &&
                            std::fabs(mv.normal[2] - c.normal[2]) <= MergeNormal) {
                            found = m;
                            break;
                        }
                    }
                    if (found < 0) {
                        MeshVertex mv{c.vertex,
                                      u,
                                      v,
                                      {c.normal[0], c.normal[1], c.normal[2]},
                                      sv.weights.size() > 1       ? 0
                                      : size_t(bone) != boneIndex ? 1
                                                                  : 2};
                        found = int32_t(verts.size());
                        verts.push_back(mv);
                        cell.push_back(found);
                    }
                    corners.push_back(found);
                }
            }
            // Indices are stored in 16 bits, so the highest vertex number is 65535. The check has
            // to come before the narrowing to uint16_t below.
            if (verts.size() > MaxMeshVertices) {
                error = "a mesh needs more than 65536 vertices";
                return false;
            }
            // Order: several bones, one other bone, the mesh's own bone.
            std::vector<int32_t> order, remap(verts.size());
            // Three passes keep the source order within each kind. Kinds 2, 0, 1, 2 give order 1,
            // 2, 0, 3 and remap 2, 0, 1, 3: order leads from new to old numbers, remap from old to
            // new.
            for (int32_t kind = 0; kind < 3; ++kind)
                for (size_t i = 0; i < verts.size(); ++i)
                    if (verts[i].kind == kind) {
                        remap[i] = int32_t(order.size());
                        order.push_back(int32_t(i));
                    }
            auto shape = std::make_shared<ZMeshShape>();
            shape->vertexCount = int32_t(order.size());
            shape->positions.resize(order.size() * 3);
            shape->normals.resize(order.size() * 3);
            shape->loadedUV.resize(order.size() * 2);
            // Blended vertex v owns the influences from influenceStart[v] up to influenceStart[v +
            // 1]; this first 0 lets the rule hold for vertex 0 too.
            shape->influenceStart.push_back(0);
            const float* meshInverse = inverse[boneIndex].data();
            for (size_t n = 0; n < order.size(); ++n) {
                const MeshVertex& mv = verts[size_t(order[n])];
                const ZSourceVertex& sv = vertices[size_t(mv.source)];
                const int32_t bone = sv.weights[0].first;
                if (mv.kind == 0)
                    ++shape->blendedCount;
                // Blended vertices are counted here as well, so blendedCount never exceeds
                // otherBoneCount and vertexBones can be indexed directly by vertex number.
                if (mv.kind < 2) {
                    ++shape->otherBoneCount;
                    shape->vertexBones.push_back(bone);
                }
                ZCarryPoint(inverse[size_t(bone)].data(), sv.p, &shape->positions[n * 3]);
                float normal[3];
                // Unlike the position, the normal goes into the space of the mesh's bone whichever
                // bone moves the vertex, because Light and Render use one frame for all normals of
                // a mesh.
                ZCarryVector(meshInverse, mv.normal, normal);
                const float l = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] +
                                          normal[2] * normal[2]);
                // Scale in the inverse frame changes the length, so it is made 1 again. A zero
                // normal stays zero instead of being divided by zero.
                for (int k = 0; k < 3; ++k)
                    shape->normals[n * 3 + size_t(k)] = l > 0 ? normal[k] / l : normal[k];
                if (mv.kind == 0) {
                    // Each influence stores the same point as seen from its own bone. In the rest
                    // pose every bone carries it back to one place, so weights that sum to 1
                    // reproduce the source vertex.
                    for (const auto& [b, w] : sv.weights) {
                        ZInfluence in{b, w, {0, 0, 0}};
                        ZCarryPoint(inverse[size_t(b)].data(), sv.p, in.position);
                        shape->influences.push_back(in);
                    }
                    shape->influenceStart.push_back(int32_t(shape->influences.size()));
                }
                shape->loadedUV[n * 2] = mv.u;
                shape->loadedUV[n * 2 + 1] = mv.v;
            }
            shape->indices.reserve(corners.size());
            // Corners still hold numbers from before the sort; remap turns them into final ones.
            for (int32_t c : corners)
                shape->indices.push_back(uint16_t(remap[size_t(c)]));

            auto mesh = std::make_unique<ZMesh>();
            // The loaded copies are what PlayFaceAnim returns to when it is called without a name.
            mesh->texture = mesh->loadedTexture = rec.handle;
            mesh->offset[0] = mesh->loadedOffset[0] = rec.offset[0];
            mesh->offset[1] = mesh->loadedOffset[1] = rec.offset[1];
            mesh->scale[0] = rec.scale[0];
            mesh->scale[1] = rec.scale[1];
            mesh->textureFlags = rec.drawFlags;
            mesh->group = rec.group;
            mesh->opacity = float(rec.opacity) / 255.0f;
            mesh->kind = rec.kind;
            // The mesh gets its own copy to shift, and loadedUV stays as built. This must come
            // before the shape pointer is moved away below.
            mesh->uv = shape->loadedUV;
            mesh->colours.assign(order.size(), 0xFFFFFFFFu);
            mesh->shape = std::move(shape);
            auto& meshes = model.bones[boneIndex]->meshes;
            // Inserting at the front reverses the order: the mesh of the bone's first triangle
            // ends up last in the list, and Render draws it last.
            meshes.insert(meshes.begin(), std::move(mesh));
        }
    }
    return true;
}

// Run this before ZBuildMeshes, which compares and copies the corner normals.
void ZFillNormals(const std::vector<ZSourceVertex>& vertices, std::vector<ZTriangle>& triangles) {
    for (auto& t : triangles) {
        const float* p0 = vertices[size_t(t.c[0].vertex)].p;
        const float* p1 = vertices[size_t(t.c[1].vertex)].p;
        const float* p2 = vertices[size_t(t.c[2].vertex)].p;
        // (p1 - p0) x (p2 - p0): outward for faces wound as the views draw them and as the
        // scene exports are read; the exporters' own normals agree on every face.
        const float a[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        const float b[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
        const float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                            a[0] * b[1] - a[1] * b[0]};
        // Only a corner whose normal is exactly zero gets the face normal; others are just brought
        // to length 1. For points (0,0,0), (1,0,0) and (0,1,0) the face normal is (0,0,1).
        for (auto& c : t.c) {
            if (c.normal[0] == 0 && c.normal[1] == 0 && c.normal[2] == 0)
                std::memcpy(c.normal, n, sizeof n);
            const float l = std::sqrt(c.normal[0] * c.normal[0] + c.normal[1] * c.normal[1] +
                                      c.normal[2] * c.normal[2]);
            // A triangle without area has a zero cross product, and its filled corners keep that
            // zero normal.
            if (l > 0 && std::isfinite(l))
                for (float& v : c.normal)
                    v /= l;
        }
    }
}
