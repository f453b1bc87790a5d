// pettool import: a model of any format the asset import library reads, written as ".pet".
//
// Spaces: vertex positions and corner normals are written in the model's space at rest (the
// bind pose), and every bone's rest frame is chosen so that its frame composed from the root is
// its bind frame; the reader carries each vertex into its bones' spaces through those composed
// frames, so the figure drawn at rest is the import library's bind pose.
#include "tools/pettool/PetImport.h"

#include <assimp/cimport.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/ZText.h"
#include "model/ZModel.h"
#include "model/ZPetWriter.h"
#include "render/ZBitmap.h"
#include "render/ZRenderer.h"
#include "tools/pettool/ModelBmp.h"

namespace {

// Vertex weights store a bone number in one byte, so Run checks this limit before those numbers
// are narrowed.
constexpr int32_t MaxBones = 255;
// Weight pairs one vertex may keep; Run sorts them heaviest first, so those past the limit are the
// lightest.
constexpr int32_t MaxPairs = 16;
// In bytes, not letters, for the names of bones, nodes and the motions built from animations.
constexpr size_t NameLimit = 63;

// Column-vector matrix of the library to our row-vector frame.
void ToFrame(const aiMatrix4x4& m, float* f) {
    // Each column of m becomes a row of f, and the translation comes last: a shift by (1, 2, 3)
    // sits in a4, b4, c4 and lands in f[9] to f[11]. The fourth row of m is dropped, so m must be
    // affine.
    f[0] = m.a1, f[1] = m.b1, f[2] = m.c1;
    f[3] = m.a2, f[4] = m.b2, f[5] = m.c2;
    f[6] = m.a3, f[7] = m.b3, f[8] = m.c3;
    f[9] = m.a4, f[10] = m.b4, f[11] = m.c4;
}

// The library's rotation q turns column vectors; as a row-vector frame it is its conjugate.
void ToQuaternion(const aiQuaternion& q, float* out) {
    out[0] = -q.x, out[1] = -q.y, out[2] = -q.z, out[3] = q.w;
}

std::string Cut(const std::string& s, size_t limit) {
    return s.substr(0, ZCp949Fit(s.c_str(), s.size(), limit));
}

// One line of the motion table, or one made from an animation. start and end lie on the joined
// time line that Run builds, not within a single source animation.
struct Motion {
    std::string name;
    float start, end;
    std::string mode;
    float blend;
};

// Fields are separated by white space, as in "walk 0 1.5 blending 0.2", so a name cannot hold a
// space. A line that lacks a field fails the whole table, while text after the fifth field is
// ignored.
bool ReadMotionTable(const char* path, std::vector<Motion>& out) {
    std::ifstream f(path);
    if (!f)
        return false;
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream s(line);
        Motion m;
        if (line.empty() || line[0] == '#')
            continue;
        if (!(s >> m.name >> m.start >> m.end >> m.mode >> m.blend))
            return false;
        out.push_back(m);
    }
    return true;
}

// The position in the bones list is the bone's number. name is already cut to the limit; lookups
// by the library's name go through node instead.
struct BoneInfo {
    std::string name;
    // Number of the parent, which is always lower than the bone's own, or -1 for the root.
    int32_t parent;
    aiMatrix4x4 bind; // column form, model space
    const aiNode* node;
};

// Turns one scene into ZPetData. The maps are filled by Run in a fixed order and read by the later
// steps, so an object serves for a single Run. The scene is borrowed and must stay loaded until
// Run returns.
class Importer {
  public:
    Importer(const aiScene* s, std::string inFolder, std::string outFolder)
        : scene(s), in(std::move(inFolder)), out(std::move(outFolder)) {}
    bool Run(const char* table, ZPetData& d);
    std::string error;
    // Weight pairs left out, whether past MaxPairs or too light for a byte.
    int32_t dropped = 0;

  private:
    void Globals(const aiNode* n, const aiMatrix4x4& parent);
    void Collect(const aiNode* n, int32_t parentBone, ZPetData& d);
    int32_t TextureFor(uint32_t material, ZPetData& d);

    const aiScene* scene;
    std::string in, out;
    std::map<const aiNode*, aiMatrix4x4> global;
    // The first node, depth first, that holds each mesh; its frame places the mesh in model space.
    std::map<uint32_t, const aiNode*> meshNode;
    // Bind frames in model space of the bones that meshes name, keyed by the uncut name.
    std::map<std::string, aiMatrix4x4> weightedBind;
    // Used as a set: only the presence of a name counts.
    std::map<std::string, bool> animated;
    std::vector<BoneInfo> bones;
    // Keyed by the uncut name, as meshes and channels refer to bones by it.
    std::map<std::string, int32_t> boneOf;
    std::map<uint32_t, int32_t> textureOfMaterial;
    ZRenderer images;
};

void Importer::Globals(const aiNode* n, const aiMatrix4x4& parent) {
    // With column vectors the parent's matrix stands on the left, so a point goes through the
    // node's own transform first.
    const aiMatrix4x4 g = parent * n->mTransformation;
    global[n] = g;
    for (uint32_t m = 0; m < n->mNumMeshes; ++m)
        if (!meshNode.count(n->mMeshes[m]))
            meshNode[n->mMeshes[m]] = n;
    for (uint32_t c = 0; c < n->mNumChildren; ++c)
        Globals(n->mChildren[c], g);
}

// Walks depth first and adds a bone before its children, so parents precede children in the list.
// Needs global, weightedBind and animated complete, since they decide between bone and node and
// supply the bind frame.
void Importer::Collect(const aiNode* n, int32_t parentBone, ZPetData& d) {
    const std::string name = n->mName.C_Str();
    // A named leaf that nothing weights, moves or draws is a node of the model, not a bone.
    const bool empty = parentBone >= 0 && n->mNumMeshes == 0 && n->mNumChildren == 0 &&
                       !weightedBind.count(name) && !animated.count(name) && !name.empty();
    // The root has no parent bone and so always becomes a bone; the list is therefore not empty
    // after the walk.
    if (empty) {
        ZPetData::Node node;
        node.name = Cut(name, NameLimit);
        node.bone = bones[size_t(parentBone)].name;
        // Inverse() changes the matrix in place, so it works on a copy and the parent's bind frame
        // stays intact.
        aiMatrix4x4 inverse = bones[size_t(parentBone)].bind;
        inverse.Inverse();
        const aiMatrix4x4 local = inverse * global[n];
        for (int k = 0; k < 3; ++k) {
            const float c = k == 0 ? local.a4 : k == 1 ? local.b4 : local.c4;
            // The box is two units wide on each axis around the node's place in its bone's space:
            // a centre of 5 gives 4 to 6.
            node.box[k] = c - 1.0f;
            node.box[3 + k] = c + 1.0f;
        }
        d.nodes.push_back(node);
        return;
    }
    const int32_t bone = int32_t(bones.size());
    auto it = weightedBind.find(name);
    // A bind frame taken from a mesh wins over the node's own transform, because the node may
    // stand in another pose than the one the mesh was weighted in.
    bones.push_back(
        {Cut(name, NameLimit), parentBone, it != weightedBind.end() ? it->second : global[n], n});
    // When two nodes share a name, emplace keeps the first, so weights and channels go to that
    // bone.
    boneOf.emplace(name, bone);
    for (uint32_t c = 0; c < n->mNumChildren; ++c)
        Collect(n->mChildren[c], bone, d);
}

// Gives the index in d.textures for a material, writing the BMP file when its name is new. A
// material without a loadable picture gets a white one, so each mesh ends up with a texture.
// Answers are remembered per material.
int32_t Importer::TextureFor(uint32_t material, ZPetData& d) {
    if (auto it = textureOfMaterial.find(material); it != textureOfMaterial.end())
        return it->second;
    std::string name = "white.bmp";
    std::unique_ptr<ZBitmap> image;
    aiString file;
    // A name starting with '*' refers to a picture embedded in the model, not to a file, and takes
    // the white picture.
    if (material < scene->mNumMaterials &&
        aiGetMaterialTexture(scene->mMaterials[material], aiTextureType_DIFFUSE, 0, &file) ==
            aiReturn_SUCCESS &&
        file.length > 0 && file.data[0] != '*') {
        std::string path = file.C_Str();
        std::replace(path.begin(), path.end(), '\\', '/');
        const size_t slash = path.find_last_of('/');
        // The bare file name is tried beside the model first, then the stored path under the same
        // folder. "C:\art\skin.tga" is thus first looked for as "skin.tga" and is written as
        // "skin.bmp".
        const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
        image = images.LoadImage((in.empty() ? base : in + "/" + base).c_str());
        if (!image)
            image = images.LoadImage((in.empty() ? path : in + "/" + path).c_str());
        if (image) {
            // Without a dot, substr gets npos and keeps the whole name. The cut to 27 bytes leaves
            // room for ".bmp", 31 bytes in all.
            const size_t dot = base.find_last_of('.');
            name = Cut(base.substr(0, dot), 27) + ".bmp";
        }
    }
    if (!image) {
        // Eight pixels of three bytes fill the 24 bytes set in each row.
        image.reset(ZBitmap::Create(8, 8, 24));
        for (int32_t y = 0; y < 8; ++y)
            std::memset(image->Row(y), 255, 24);
    }
    // Materials that lead to the same output name share one entry, and its file is written once.
    int32_t index = -1;
    for (size_t t = 0; t < d.textures.size(); ++t)
        if (d.textures[t].name == name)
            index = int32_t(t);
    if (index < 0) {
        // A texture that cannot be written is reported, but the import goes on and the model still
        // names it.
        if (!ZWriteModelBmp((out.empty() ? name : out + "/" + name), *image))
            std::fprintf(stderr, "pettool: cannot write %s\n", name.c_str());
        d.textures.push_back({name});
        index = int32_t(d.textures.size()) - 1;
    }
    textureOfMaterial[material] = index;
    return index;
}

// Fills d in passes that build on each other: node frames, bind frames and animated names, bones,
// vertices with triangles, then keys and motions. On false, error holds the reason and d is only
// partly filled.
bool Importer::Run(const char* table, ZPetData& d) {
    Globals(scene->mRootNode, aiMatrix4x4());
    for (uint32_t m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        const aiMatrix4x4 meshGlobal = meshNode.count(m) ? global[meshNode[m]] : aiMatrix4x4();
        for (uint32_t b = 0; b < mesh->mNumBones; ++b) {
            // The offset matrix takes mesh space to the bone's space at bind, so its inverse
            // places the bone in the mesh, and the mesh's node frame carries that on to model
            // space. If several meshes name a bone, the first one's frame stays.
            aiMatrix4x4 bind = mesh->mBones[b]->mOffsetMatrix;
            bind.Inverse();
            weightedBind.emplace(mesh->mBones[b]->mName.C_Str(), meshGlobal * bind);
        }
    }
    // Must be complete before Collect, which would otherwise turn an animated leaf into a plain
    // node.
    for (uint32_t a = 0; a < scene->mNumAnimations; ++a)
        for (uint32_t c = 0; c < scene->mAnimations[a]->mNumChannels; ++c)
            animated[scene->mAnimations[a]->mChannels[c]->mNodeName.C_Str()] = true;
    Collect(scene->mRootNode, -1, d);
    if (bones.size() > size_t(MaxBones)) {
        error = "more than 255 bones (" + std::to_string(bones.size()) + ")";
        return false;
    }
    for (const BoneInfo& b : bones) {
        ZPetData::Bone out;
        out.name = b.name;
        // The root is bone 0 and writes 0, its own number, as parent.
        out.parent = b.parent < 0 ? 0 : b.parent;
        aiMatrix4x4 local = b.bind;
        if (b.parent >= 0) {
            // Taking the parent's bind frame out makes the product from the root cancel down to
            // this bone's bind frame. With shifts alone, a parent at x = 2 and a child at x = 5
            // give a rest shift of 3.
            aiMatrix4x4 inverse = bones[size_t(b.parent)].bind;
            inverse.Inverse();
            local = inverse * b.bind;
        }
        ToFrame(local, out.rest);
        d.bones.push_back(out);
    }

    // Vertices in model space at rest, weights as bytes adding up to 255.
    for (uint32_t m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        const aiNode* holder = meshNode.count(m) ? meshNode[m] : scene->mRootNode;
        const aiMatrix4x4 g = global[holder];
        aiMatrix3x3 normalMatrix(g);
        // The inverse transpose keeps normals perpendicular to the surface under uneven scale; the
        // plain matrix would tilt them.
        normalMatrix.Inverse().Transpose();
        std::vector<std::vector<std::pair<float, int32_t>>> weights(mesh->mNumVertices);
        for (uint32_t b = 0; b < mesh->mNumBones; ++b) {
            const aiBone* bone = mesh->mBones[b];
            // A mesh bone that matches no collected bone is passed over, and its share goes to the
            // vertex's other bones when the weights are scaled below.
            auto it = boneOf.find(bone->mName.C_Str());
            if (it == boneOf.end())
                continue;
            for (uint32_t w = 0; w < bone->mNumWeights; ++w)
                if (bone->mWeights[w].mVertexId < mesh->mNumVertices &&
                    bone->mWeights[w].mWeight > 0)
                    weights[bone->mWeights[w].mVertexId].push_back(
                        {bone->mWeights[w].mWeight, it->second});
        }
        // Vertices without weights follow the node that holds their mesh, so rigid parts still
        // move with the figure.
        const int32_t holderBone =
            boneOf.count(holder->mName.C_Str()) ? boneOf[holder->mName.C_Str()] : 0;
        // Face indices count within their own mesh; base shifts them to the joined vertex list.
        const int32_t base = int32_t(d.vertices.size());
        for (uint32_t v = 0; v < mesh->mNumVertices; ++v) {
            ZPetData::Vertex out;
            const aiVector3D p = g * mesh->mVertices[v];
            out.p[0] = p.x, out.p[1] = p.y, out.p[2] = p.z;
            auto& list = weights[v];
            // Heaviest first matters twice: resize then cuts the lightest pairs, and entry 0 is
            // the one that takes up the rounding.
            std::sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.first > b.first; });
            if (list.size() > size_t(MaxPairs)) {
                dropped += int32_t(list.size()) - MaxPairs;
                list.resize(size_t(MaxPairs));
            }
            // Summed after the cut, so the kept pairs are scaled up to the full 255. Only positive
            // weights were collected, so a list with entries has a sum above zero.
            float sum = 0;
            for (auto& w : list)
                sum += w.first;
            int32_t total = 0;
            for (auto& w : list) {
                // Rounding can miss 255: two equal weights give 127.5 each, both round to 128, and
                // the total of 256 is brought back below by lowering the first to 127.
                const int32_t byte = int32_t(std::lround(w.first / sum * 255.0f));
                if (byte <= 0) {
                    ++dropped; // too light to hold in a byte
                    continue;
                }
                out.weights.push_back({uint8_t(std::min(byte, 255)), uint8_t(w.second)});
                total += std::min(byte, 255);
            }
            // Reached when the vertex had no weights: with at most 16 pairs the heaviest has at
            // least a sixteenth of the sum, about 16 of 255, and survives rounding.
            if (out.weights.empty()) {
                out.weights.push_back({255, uint8_t(holderBone)});
            } else {
                // Rounding: the heaviest pair takes up the difference.
                const int32_t fixed = int32_t(out.weights[0].first) + (255 - total);
                out.weights[0].first = uint8_t(std::clamp(fixed, 1, 255));
                int32_t again = 0;
                for (auto& w : out.weights)
                    again += w.first;
                while (again > 255 && out.weights.size() > 1) { // cannot happen past one pair
                    again -= out.weights.back().first;
                    out.weights.pop_back();
                    ++dropped;
                }
                if (again < 255)
                    out.weights[0].first = uint8_t(out.weights[0].first + (255 - again));
            }
            d.vertices.push_back(out);
        }
        const int32_t texture = TextureFor(mesh->mMaterialIndex, d);
        // Triangles hold the texture index in one byte, so 255 is the last usable index.
        if (texture > 255) {
            error = "more than 256 textures";
            return false;
        }
        for (uint32_t f = 0; f < mesh->mNumFaces; ++f) {
            const aiFace& face = mesh->mFaces[f];
            if (face.mNumIndices != 3)
                continue; // points and lines
            ZPetData::Triangle t;
            for (int k = 0; k < 3; ++k) {
                // Normals and texture coordinates go to the triangle's corner, while the shared
                // vertex holds just position and weights.
                const uint32_t i = face.mIndices[k];
                ZCorner& c = t.c[k];
                c.vertex = base + int32_t(i);
                aiVector3D n = mesh->mNormals ? normalMatrix * mesh->mNormals[i] : aiVector3D();
                n.Normalize();
                c.normal[0] = n.x, c.normal[1] = n.y, c.normal[2] = n.z;
                // Sets plain zeros for a mesh without normals, whatever Normalize made of the zero
                // vector.
                if (!mesh->mNormals)
                    c.normal[0] = c.normal[1] = c.normal[2] = 0;
                const aiVector3D uv =
                    mesh->mTextureCoords[0] ? mesh->mTextureCoords[0][i] : aiVector3D();
                c.u = uv.x;
                c.v = 1.0f - uv.y; // images are read top row first
            }
            t.texture = uint8_t(texture);
            d.triangles.push_back(t);
        }
    }

    // Key frames: the animations one after another on one time line.
    std::vector<ZPetData::Keys> keys(bones.size());
    // One entry for each bone, so a bone number indexes keys directly until the empty ones are
    // left out below.
    for (size_t b = 0; b < bones.size(); ++b)
        keys[b].bone = int32_t(b);
    std::vector<Motion> motions;
    // Seconds at which the current animation begins on the joined time line.
    float offset = 0;
    for (uint32_t a = 0; a < scene->mNumAnimations; ++a) {
        const aiAnimation* anim = scene->mAnimations[a];
        // The library gives 0 when the file names no rate; 25 is used then. At that rate 50 ticks
        // last 2 seconds, so the next animation starts at 2 and its key at tick 25 falls at 3.
        const double tps = anim->mTicksPerSecond > 0 ? anim->mTicksPerSecond : 25.0;
        const float duration = float(anim->mDuration / tps);
        std::vector<bool> moved(bones.size(), false);
        for (uint32_t c = 0; c < anim->mNumChannels; ++c) {
            const aiNodeAnim* ch = anim->mChannels[c];
            auto it = boneOf.find(ch->mNodeName.C_Str());
            if (it == boneOf.end())
                continue;
            ZPetData::Keys& k = keys[size_t(it->second)];
            moved[size_t(it->second)] = true;
            for (uint32_t i = 0; i < ch->mNumPositionKeys; ++i) {
                const aiVectorKey& p = ch->mPositionKeys[i];
                k.positions.push_back(
                    {offset + float(p.mTime / tps), p.mValue.x, p.mValue.y, p.mValue.z});
            }
            for (uint32_t i = 0; i < ch->mNumRotationKeys; ++i) {
                ZRotationKey r;
                r.time = offset + float(ch->mRotationKeys[i].mTime / tps);
                ToQuaternion(ch->mRotationKeys[i].mValue, r.q);
                k.rotations.push_back(r);
            }
        }
        // Bones another animation moves hold their node frame through this one.
        for (size_t b = 0; b < bones.size(); ++b) {
            // Bones that no animation moves get no keys at all.
            if (moved[b] || !animated.count(bones[b].node->mName.C_Str()))
                continue;
            aiVector3D scale, position;
            aiQuaternion rotation;
            // The scale is dropped, since keys carry just a rotation and a position.
            bones[b].node->mTransformation.Decompose(scale, rotation, position);
            // A key at both ends keeps the pose constant across this stretch, apart from the keys
            // of neighbouring animations.
            for (float t : {offset, offset + duration}) {
                ZRotationKey r;
                r.time = t;
                ToQuaternion(rotation, r.q);
                keys[b].rotations.push_back(r);
                keys[b].positions.push_back({t, position.x, position.y, position.z});
            }
        }
        std::string name = anim->mName.length ? anim->mName.C_Str() : "motion" + std::to_string(a);
        motions.push_back({Cut(name, NameLimit), offset, offset + duration, "blending", 0});
        offset += duration;
    }
    for (auto& k : keys)
        if (!k.positions.empty() || !k.rotations.empty())
            d.keys.push_back(std::move(k));
    if (table) {
        // The table replaces the motion list but not the keys, so its times must refer to the
        // joined time line.
        motions.clear();
        if (!ReadMotionTable(table, motions)) {
            error = std::string("cannot read the motion table ") + table;
            return false;
        }
    }
    for (const Motion& m : motions) {
        ZPetData::Motion out;
        out.name = m.name;
        out.start = m.start;
        out.end = m.end;
        // Each motion names itself as its successor.
        out.next = m.name;
        out.mode = m.mode;
        out.blend = m.blend;
        d.motions.push_back(out);
    }
    return true;
}

} // namespace

// Runs the import, builds the file in memory, loads it back as a test and only then writes it.
// Textures are written earlier, during Run, and so can exist even when a later step fails.
int PetImport(const char* inPath, const char* outPath, const char* table) {
    // The preset also splits polygons into triangles and makes normals where the model has none,
    // which the triangle pass relies on.
    const aiScene* scene = aiImportFile(inPath, aiProcessPreset_TargetRealtime_MaxQuality);
    if (!scene || !scene->mRootNode) {
        std::fprintf(stderr, "pettool: %s: %s\n", inPath, aiGetErrorString());
        return 1;
    }
    // "a/b.fbx" gives "a"; a bare file name gives an empty string, which TextureFor takes as the
    // current folder.
    auto folderOf = [](const std::string& p) {
        const size_t slash = p.find_last_of('/');
        return slash == std::string::npos ? std::string() : p.substr(0, slash);
    };
    Importer importer(scene, folderOf(inPath), folderOf(outPath));
    ZPetData data;
    const bool ok = importer.Run(table, data);
    // The data holds copies, so the scene can go now. From here on importer may be used just for
    // error and dropped, as its other members still point into the scene.
    aiReleaseImport(scene);
    if (!ok) {
        std::fprintf(stderr, "pettool: %s: %s\n", inPath, importer.error.c_str());
        return 1;
    }
    const std::string bytes = ZWritePet(data);
    // What is written must read back; a file the format cannot hold is not left behind.
    ZModel check;
    if (check.LoadBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), outPath) !=
        0) {
        std::fprintf(stderr, "pettool: %s: the format cannot hold this model: %s\n", inPath,
                     check.LoadError().c_str());
        return 1;
    }
    std::ofstream f(outPath, std::ios::binary);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    // Flushing here brings out write errors, such as a full disk, while they can still be
    // reported.
    if (!f.flush()) {
        std::fprintf(stderr, "pettool: cannot write %s\n", outPath);
        return 1;
    }
    std::printf("bones %zu vertices %zu triangles %zu motions %zu weights dropped %d\n",
                data.bones.size(), data.vertices.size(), data.triangles.size(), data.motions.size(),
                importer.dropped);
    return 0;
}
