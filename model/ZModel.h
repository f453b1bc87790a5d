#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devices/ZVertex.h"
#include "foundation/ZList.h"
#include "render/ZRenderer.h"

class ZView;
struct ZPose;

// Key frames of one bone, shared by a model and its instances.
struct ZPositionKey {
    float time, x, y, z;
};
struct ZRotationKey {
    float time, q[4]; // x, y, z, w
};
struct ZScalarKey {
    float time, value;
};
struct ZBoneKeys {
    static constexpr uint8_t Rotation = 1, Position = 2, Scalar = 4;
    uint8_t lists = 0; // which lists exist
    std::vector<ZRotationKey> rotations;
    std::vector<ZPositionKey> positions;
    std::vector<ZScalarKey> scalars;
};

// One influence of a vertex weighted to several bones.
struct ZInfluence {
    int32_t bone;
    float weight;      // file byte / 255
    float position[3]; // the vertex in that bone's space
};

// The parts of a mesh a model shares with its instances.
struct ZMeshShape {
    int32_t vertexCount = 0;
    int32_t blendedCount = 0;         // vertices of the first kind (several bones)
    int32_t otherBoneCount = 0;       // first two kinds: several bones, or one bone not the mesh's
    std::vector<float> positions;     // 3 a vertex, in the space of the vertex's bone
    std::vector<float> normals;       // 3 a vertex, in the mesh bone's space
    std::vector<int32_t> vertexBones; // per vertex of the first two kinds
    std::vector<int32_t> influenceStart; // blendedCount + 1 offsets into influences
    std::vector<ZInfluence> influences;
    std::vector<uint16_t> indices;
    std::vector<float> loadedUV; // 2 a vertex, mapped into the atlas
};

// A drawable group of a bone's triangles: one texture, one group number.
struct ZMesh {
    std::shared_ptr<const ZMeshShape> shape;
    int32_t texture = 0, loadedTexture = 0;
    float offset[2] = {0, 0}, loadedOffset[2] = {0, 0};
    float scale[2] = {1, 1};
    uint32_t textureFlags = 0; // draw flags of the texture record's mark
    uint32_t drawFlags = 0;    // textureFlags with the current handle in bits 0-10
    uint8_t group = 0;
    float opacity = 1.0f;                      // texture record's opacity byte / 255
    int32_t kind = 0;                          // environment kind 0, 1 or 2
    std::vector<float> uv;                     // current coordinates (face animations shift them)
    std::vector<uint32_t> colours;             // ARGB per vertex
    std::vector<const uint32_t*> colourSource; // first two kinds: the colour drawn
};

class ZBone {
  public:
    ZBone* parent = nullptr;
    ZBone* child = nullptr; // newest child first
    ZBone* sibling = nullptr;
    int32_t index = 0;
    std::string name;
    std::shared_ptr<const ZBoneKeys> keys; // none when the bone has no key list
    float rest[12];
    float restRotation[4];
    float restTranslation[3];
    // Lengths of the rest frame's rows: a pose's rotation keeps the skeleton's scale.
    float restScale[3] = {1, 1, 1};
    float local[12], world[12], camera[12];
    std::vector<std::unique_ptr<ZMesh>> meshes; // newest first
    uint32_t colour = 0xFFFFFF;
    uint8_t opacity = 255;
    uint8_t hidden = 0;
    uint8_t glow = 0;
    uint8_t inView = 1;
    bool hasBox = false;
    float boxMin[3] = {0, 0, 0}, boxMax[3] = {0, 0, 0}, boxCentre[3] = {0, 0, 0};
    float boxRadius = 0.0f;

    void SetBox(const float* minimum, const float* maximum);
};

struct ZMotion {
    char name[64];
    float start, end;
    char next[64];
    int32_t endMode; // 0 cross-fades ("blending"), 1 plays on into the following motion
    float blend;
    char remark[128];
};

struct ZModelNode {
    char name[64];
    char text[256];
    char text2[128];
    ZBone* bone = nullptr;
    float boxMin[3], boxMax[3], centre[3];
    float radius = 0.0f;
    int32_t value1 = 0, value2 = 0;
};

struct ZFaceAnim {
    char name[32];
    uint8_t group = 0;
    int32_t texture = 0;
    float offset[2] = {0, 0};
    std::vector<ZMesh*> meshes;
};

// The lighting at a point as the level answers it: the chosen light's position, then the
// shadow-side and lit-side colours (0xRRGGBB).
struct ZModelLight {
    float position[3];
    uint32_t shadow;
    uint32_t lit;
};
// What Light asks: the level object (leaf lights and dynamic lights) implements it.
class ZLightQuery {
  public:
    virtual ~ZLightQuery() = default;
    // Null where there is no light (in solid).
    virtual const ZModelLight* LightAt(const float* point) = 0;
};

// Frame events, motions and the time line: shared by a model and its instances.
struct ZModelTimeline {
    float length = 0.0f;
    std::vector<int32_t> eventFrames;
    std::vector<int32_t> eventValues;
    std::vector<std::string> eventTexts; // every ')' made a NUL
    std::vector<std::unique_ptr<ZMotion>> motions;
    ZHashMap motionTable{32, 64};
};

// A skinned, key-framed model: skeleton, meshes, motions, events, nodes and face animations.
class ZModel : public ZRenderObject {
  public:
    static constexpr int32_t MaxBones = 255;
    static constexpr int32_t MaxEvents = 256;
    static constexpr int32_t MaxString = 511;
    static constexpr int32_t PathCapacity = 64;
    static constexpr const char* DefaultFaceAnim = "기본";

    explicit ZModel(ZRenderer* scene = nullptr);
    ~ZModel() override;
    ZModel(const ZModel&) = delete;
    ZModel& operator=(const ZModel&) = delete;

    // The ".pet" reader: 0 success, 1 failure (cannot open, or the file does not hold together).
    int32_t Load(const char* path);
    // The same from bytes in memory; path names the model (its folder finds the textures).
    int32_t LoadBytes(const uint8_t* data, size_t size, const char* path);
    // The ASCII scene export reader (any extension other than ".pet").
    int32_t LoadImported(const char* path);
    int32_t LoadImportedBytes(const char* text, size_t size, const char* path);
    // Why the last load failed, for the tools; empty after success.
    const std::string& LoadError() const { return error; }

    ZModel* CreateInstance() const;
    // Vertex and triangle records of the file read.
    int32_t fileVertices = 0, fileTriangles = 0;

    ZBone* Root() const { return bones.empty() ? nullptr : bones[0].get(); }
    int32_t BoneCount() const { return int32_t(bones.size()); }
    ZBone* FindBone(const char* name);
    ZBone* FindBoneContaining(const char* text) const;
    ZBone* FindBoneByIndex(int32_t index) const;
    ZModelNode* FindNode(const char* name) const;
    // The node box and its bone's world frame.
    bool GetNodeBox(const char* name, float box[6], float frame[12]) const;
    bool GetNodeWorldBounds(const char* name, float box[6]) const;
    void GetBonePosition(const char* name, float out[3]);
    void GetBoneBoxPoint(const char* name, float out[3]);
    const ZMotion* FindMotion(const char* name) const;
    int32_t GetEventRange(int32_t first, int32_t end, int32_t& firstIndex,
                          int32_t& lastIndex) const;
    const char* GetEventText(int32_t i) const;
    int32_t GetEventValue(int32_t i) const;
    int32_t GetEventCount() const;
    float GetLength() const { return timeline->length; }
    const char* GetPath() const { return path; }
    const ZModelTimeline& Timeline() const { return *timeline; }
    const std::vector<std::unique_ptr<ZModelNode>>& Nodes() const { return nodes; }
    const std::vector<std::unique_ptr<ZFaceAnim>>& FaceAnims() const { return faceAnims; }
    ZFaceAnim* FindFaceAnim(const char* name) const;
    // Depth first from the root: a bone, its later siblings' subtrees after its own children.
    template <class F> void ForEachBone(F f) const {
        if (!bones.empty())
            Walk(bones[0].get(), f);
    }

    // Posing and drawing.
    ZPose* EvaluatePose(float time) const;
    ZPose* EvaluateMotion(const char* name, float time) const;
    static ZPose* BlendPoses(const ZPose* a, const ZPose* b, float w);
    void SetTransform(const ZPose* pose, const float* rootFrame);
    void UpdateFrames(const ZView* view);
    void Light(ZLightQuery* world);
    void Render(ZView* view, int32_t update);
    void SetOpacity(const char* name, int32_t alpha);
    void SetOpacityAll(int32_t alpha);
    void ShowBone(const char* name);
    void HideBone(const char* name);
    void SetGlow(const char* name, uint8_t on);
    void ToggleGlow(const char* name);
    void SetBoneColour(const char* name, uint32_t colour);
    void RotateBone(const char* name, float angle, int32_t axis, const float* pivot);
    void PlayFaceAnim(const char* name);
    void GetBounds(float box[6]) const;

    float rootTransform[12];
    uint8_t isInstance = 0;

    // Used by the readers.
    struct TextureRecord {
        char name[32];
        uint8_t opacity = 255;
        uint8_t group = 0;
        int32_t kind = 0;
        uint32_t drawFlags = 0;
        int32_t handle = 0;
        float offset[2] = {0, 0};
        float scale[2] = {1, 1};
        bool packable = false;
        bool ownTexture = false;
    };
    std::vector<TextureRecord> textures;
    std::vector<std::unique_ptr<ZBone>> bones; // by index

    // Finishing steps shared by the readers.
    // Shared colours, draw flags, the default face animation, the centre node, first light.
    void FinishLoad();
    // The whole of a model file, or false with the error set.
    bool ReadModelFile(const char* name, std::vector<uint8_t>& bytes);
    void LinkSharedColours();
    void SetMeshDrawFlags();
    void MakeDefaultFaceAnim();
    void MakeCentreNode();
    void AddNode(std::unique_ptr<ZModelNode> node);
    void AddFaceAnim(std::unique_ptr<ZFaceAnim> anim);
    std::shared_ptr<ZModelTimeline> timeline;
    char path[PathCapacity] = {};
    std::string error;

  private:
    template <class F> static void Walk(ZBone* b, F& f) {
        for (; b; b = b->sibling) {
            f(b);
            Walk(b->child, f);
        }
    }
    ZBone* NamedOrRoot(const char* name);
    void SetOpacityOne(ZBone* bone, int32_t alpha);

    ZHashMap boneTable{32, 64};
    std::vector<std::unique_ptr<ZModelNode>> nodes;
    ZHashMap nodeTable{32, 64};
    std::vector<std::unique_ptr<ZFaceAnim>> faceAnims;
    ZHashMap faceAnimTable{32, 64};
    std::vector<ZVertex> scratch; // screen vertices, grown to the largest mesh drawn
};

// The model classes as the render scene's cache uses them.
extern const ZModelCacheOps ZEngineModelOps;

// Corner of a triangle as both readers hand it to mesh building.
struct ZCorner {
    int32_t vertex;
    float normal[3];
    float u, v;
};
struct ZTriangle {
    ZCorner c[3];
    int32_t texture;   // texture record
    int32_t bone = -1; // the bone whose mesh it joins; -1: its first corner's vertex's bone
};
// A vertex as read: model-space rest position and its (bone, weight byte) pairs.
struct ZSourceVertex {
    float p[3];
    std::vector<std::pair<int32_t, float>> weights; // bone, weight 0..1; first is the main bone
};
// Builds every bone's meshes from the triangles (positions and normals in model space at rest).
// False, with the reason, when a mesh would need more than 65536 vertices.
bool ZBuildMeshes(ZModel& model, const std::vector<ZSourceVertex>& vertices,
                  std::vector<ZTriangle>& triangles, std::string& error);
// Corner normals left (0, 0, 0) become (p1 - p0) x (p2 - p0) of the rest positions; then every
// corner normal is made unit length.
void ZFillNormals(const std::vector<ZSourceVertex>& vertices, std::vector<ZTriangle>& triangles);
// Packs the texture records into atlas pages (folder: where the images lie, or empty).
void ZPackTextures(ZModel& model, const char* folder);
// Composed rest frames (under the identity) of every bone, by index.
std::vector<std::array<float, 12>> ZComposedRest(const ZModel& model);
