/*
 * Looks up the parts of a skinned model, completes a freshly read one and clones it into
 * instances. Bones, meshes and timeline must be filled before FinishLoad, which derives what
 * depends on them, from rest scales and colour links to the centre node. CreateInstance shares key
 * lists, mesh shapes and the timeline with its source, but gives the copy its own bones, meshes,
 * nodes and face animations and re-aims the raw pointers between them. Vectors of unique_ptr own
 * these objects, while name tables, bone links and face animations hold plain pointers to them.
 */
#include "model/ZModel.h"

#include <cmath>
#include <cstring>

#include "devices/ZVideoDevice.h"
#include "foundation/ZMath.h"
#include "foundation/ZTables.h"
#include "foundation/ZText.h"

namespace {

constexpr float Identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
// The inverted box a bound starts from.
constexpr float Unset = 666.0f;

// Row-vector product: p weights the rows at 0, 3 and 6, then the translation at 9 is added.
void Carry(const float* frame, const float* p, float* out) {
    for (int k = 0; k < 3; ++k)
        out[k] = p[0] * frame[k] + p[1] * frame[3 + k] + p[2] * frame[6 + k] + frame[9 + k];
}

} // namespace

// The radius is half the diagonal, so the sphere about the centre encloses the box: (0, 0, 0) to
// (2, 4, 4) gives centre (1, 2, 2) and radius 3.
void ZBone::SetBox(const float* minimum, const float* maximum) {
    hasBox = true;
    float d2 = 0;
    for (int k = 0; k < 3; ++k) {
        boxMin[k] = minimum[k];
        boxMax[k] = maximum[k];
        boxCentre[k] = (minimum[k] + maximum[k]) * 0.5f;
        d2 += (maximum[k] - minimum[k]) * (maximum[k] - minimum[k]);
    }
    boxRadius = 0.5f * std::sqrt(d2);
}

// The timeline is allocated here because the event and motion getters dereference it unchecked,
// even on a model with nothing loaded. rootTransform has no initialiser of its own and must be set
// before a node without a bone is queried.
ZModel::ZModel(ZRenderer* scene) : ZRenderObject(scene), timeline(new ZModelTimeline) {
    ZBuildSharedTables();
    std::memcpy(rootTransform, Identity, sizeof rootTransform);
}

ZModel::~ZModel() = default;

// Tries the table, then scans by index and adds a hit to the table, which is why this lookup is
// not const. Instances depend on the scan, since CreateInstance leaves their bone table empty.
ZBone* ZModel::FindBone(const char* name) {
    if (!name)
        return nullptr;
    if (auto* b = static_cast<ZBone*>(boneTable.Find(name)))
        return b;
    for (auto& b : bones)
        if (b->name == name) {
            boneTable.Append(b.get(), b->name.c_str());
            return b.get();
        }
    return nullptr;
}

// Gives the first match in depth-first order, not index order. The walk cannot be stopped early,
// so the test of found keeps later matches from replacing it.
ZBone* ZModel::FindBoneContaining(const char* text) const {
    ZBone* found = nullptr;
    if (!text)
        return nullptr;
    ForEachBone([&](ZBone* b) {
        if (!found && std::strstr(b->name.c_str(), text))
            found = b;
    });
    return found;
}

ZBone* ZModel::FindBoneByIndex(int32_t index) const {
    return index >= 0 && size_t(index) < bones.size() ? bones[size_t(index)].get() : nullptr;
}

ZModelNode* ZModel::FindNode(const char* name) const {
    return name ? static_cast<ZModelNode*>(const_cast<ZHashMap&>(nodeTable).Find(name)) : nullptr;
}

ZFaceAnim* ZModel::FindFaceAnim(const char* name) const {
    return name ? static_cast<ZFaceAnim*>(const_cast<ZHashMap&>(faceAnimTable).Find(name))
                : nullptr;
}

const ZMotion* ZModel::FindMotion(const char* name) const {
    return name ? static_cast<ZMotion*>(timeline->motionTable.Find(name)) : nullptr;
}

// A node without a bone is placed by rootTransform. On an unknown name box and frame are left
// untouched.
bool ZModel::GetNodeBox(const char* name, float box[6], float frame[12]) const {
    const ZModelNode* node = FindNode(name);
    if (!node)
        return false;
    std::memcpy(box, node->boxMin, 3 * sizeof(float));
    std::memcpy(box + 3, node->boxMax, 3 * sizeof(float));
    std::memcpy(frame, node->bone ? node->bone->world : rootTransform, 12 * sizeof(float));
    return true;
}

bool ZModel::GetNodeWorldBounds(const char* name, float box[6]) const {
    float local[6], frame[12];
    if (!GetNodeBox(name, local, frame))
        return false;
    for (int k = 0; k < 3; ++k) {
        box[k] = 1e30f;
        box[3 + k] = -1e30f;
    }
    // Each bit of c picks minimum or maximum on one axis: c = 5 takes maximum x, minimum y,
    // maximum z. All eight corners are needed because a rotated frame can make any of them the
    // extreme.
    for (int c = 0; c < 8; ++c) {
        const float p[3] = {local[(c & 1) ? 3 : 0], local[(c & 2) ? 4 : 1], local[(c & 4) ? 5 : 2]};
        float w[3];
        Carry(frame, p, w);
        for (int k = 0; k < 3; ++k) {
            box[k] = std::fmin(box[k], w[k]);
            box[3 + k] = std::fmax(box[3 + k], w[k]);
        }
    }
    return true;
}

// Null only when the model has no bones; an unknown or null name falls back to the root.
ZBone* ZModel::NamedOrRoot(const char* name) {
    ZBone* b = name ? FindBone(name) : nullptr;
    return b ? b : Root();
}

void ZModel::GetBonePosition(const char* name, float out[3]) {
    ZBone* b = NamedOrRoot(name);
    for (int k = 0; k < 3; ++k)
        out[k] = b ? b->world[9 + k] : 0.0f;
}

// The middle of the box's minimum-z face, carried to world space. A bone whose box was never set
// has zeros there, so the result is its world origin.
void ZModel::GetBoneBoxPoint(const char* name, float out[3]) {
    ZBone* b = NamedOrRoot(name);
    if (!b) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    const float p[3] = {b->boxCentre[0], b->boxCentre[1], b->boxMin[2]};
    Carry(b->world, p, out);
}

// Needs eventFrames in ascending order, as both scans stop at the first frame past their limit.
// Frames 5, 10, 20, 30 with a = 6 and b = 30 give indices 1 to 2. When 0 is returned the two index
// outputs are not written.
int32_t ZModel::GetEventRange(int32_t a, int32_t b, int32_t& firstIndex, int32_t& lastIndex) const {
    const auto& frames = timeline->eventFrames;
    const int32_t n = int32_t(frames.size());
    int32_t i = 0;
    while (i < n && frames[size_t(i)] < a)
        ++i;
    if (i >= n || frames[size_t(i)] > b)
        return 0;
    int32_t j = i;
    while (j + 1 < n && frames[size_t(j + 1)] < b)
        ++j;
    firstIndex = i;
    lastIndex = j;
    return 1;
}

const char* ZModel::GetEventText(int32_t i) const {
    const auto& t = timeline->eventTexts;
    return i >= 0 && size_t(i) < t.size() ? t[size_t(i)].c_str() : nullptr;
}

// An index out of range reads as 0, which a real event may also hold; GetEventText returns null
// instead.
int32_t ZModel::GetEventValue(int32_t i) const {
    const auto& v = timeline->eventValues;
    return i >= 0 && size_t(i) < v.size() ? v[size_t(i)] : 0;
}

int32_t ZModel::GetEventCount() const {
    return int32_t(timeline->eventFrames.size());
}

// The table entry must be made first, since the move empties node. The stored pointer stays good
// when the vector grows, because only the unique_ptr moves, not the node.
void ZModel::AddNode(std::unique_ptr<ZModelNode> node) {
    nodeTable.Append(node.get(), node->name);
    nodes.push_back(std::move(node));
}

void ZModel::AddFaceAnim(std::unique_ptr<ZFaceAnim> anim) {
    faceAnimTable.Append(anim.get(), anim->name);
    faceAnims.push_back(std::move(anim));
}

// Each rest frame is multiplied by its parent's finished result, so a parent with a higher index
// than its child would be read before it is computed.
std::vector<std::array<float, 12>> ZComposedRest(const ZModel& model) {
    std::vector<std::array<float, 12>> composed(model.bones.size());
    // Parents come before their children in index order.
    for (size_t i = 0; i < model.bones.size(); ++i) {
        const ZBone& b = *model.bones[i];
        if (!b.parent)
            std::memcpy(composed[i].data(), b.rest, sizeof b.rest);
        else
            FrameMultiply(composed[i].data(), b.rest, composed[size_t(b.parent->index)].data());
    }
    return composed;
}

// Lets a vertex that belongs to another bone draw with the colour of the matching vertex in that
// bone's own meshes, so the seam between them shows one colour. The links point into the colours
// vectors; resizing one afterwards leaves them dangling, and this must be run again.
void ZModel::LinkSharedColours() {
    for (auto& bone : bones)
        for (auto& mesh : bone->meshes) {
            const ZMeshShape& s = *mesh->shape;
            mesh->colourSource.assign(size_t(s.otherBoneCount), nullptr);
            for (int32_t v = 0; v < s.otherBoneCount; ++v) {
                // The vertex's own colour is the fallback, and also the mark for "no match yet"
                // that the mesh loop tests.
                const uint32_t* found = &mesh->colours[size_t(v)];
                const int32_t ownBone = s.vertexBones[size_t(v)];
                const float* p = &s.positions[size_t(v) * 3];
                ZBone* other = FindBoneByIndex(ownBone);
                for (size_t m = 0;
                     other && m < other->meshes.size() && found == &mesh->colours[size_t(v)]; ++m) {
                    const ZMeshShape& o = *other->meshes[m]->shape;
                    // Only vertices from otherBoneCount on belong to the mesh's own bone. Both
                    // positions are then in that bone's space and can be compared directly.
                    for (int32_t w = o.otherBoneCount; w < o.vertexCount; ++w) {
                        const float* q = &o.positions[size_t(w) * 3];
                        if (std::fabs(p[0] - q[0]) < 0.00001f &&
                            std::fabs(p[1] - q[1]) < 0.00001f &&
                            std::fabs(p[2] - q[2]) < 0.00001f) {
                            found = &other->meshes[m]->colours[size_t(w)];
                            break;
                        }
                    }
                }
                mesh->colourSource[size_t(v)] = found;
            }
        }
}

// Run once, after bones and meshes are complete. A row (0, 3, 4) gives scale 5; a zero or
// non-finite length becomes 1, so the stored scale is always usable.
void ZModel::FinishLoad() {
    for (auto& b : bones)
        for (int r = 0; r < 3; ++r) {
            const float* row = b->rest + r * 3;
            const float l = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
            b->restScale[r] = std::isfinite(l) && l > 0 ? l : 1.0f;
        }
    LinkSharedColours();
    SetMeshDrawFlags();
    MakeDefaultFaceAnim();
    MakeCentreNode();
    Light(nullptr);
}

// Starts from textureFlags rather than the old drawFlags, so it can be repeated. A later change of
// texture does not reach drawFlags by itself.
void ZModel::SetMeshDrawFlags() {
    for (auto& bone : bones)
        for (auto& mesh : bone->meshes)
            mesh->drawFlags = (mesh->textureFlags & ~ZDraw::TextureMask) |
                              (uint32_t(mesh->texture) & ZDraw::TextureMask);
}

// Lists every mesh whatever its group, so the meshes must exist by now. CreateInstance recognises
// this animation by its name.
void ZModel::MakeDefaultFaceAnim() {
    auto anim = std::make_unique<ZFaceAnim>();
    ZCopyText(anim->name, sizeof anim->name, DefaultFaceAnim);
    for (auto& bone : bones)
        for (auto& mesh : bone->meshes)
            anim->meshes.push_back(mesh.get());
    AddFaceAnim(std::move(anim));
}

// Adds a node bounding all vertices at rest, unless one of that name was already loaded.
void ZModel::MakeCentreNode() {
    if (FindNode("center") || bones.empty())
        return;
    auto node = std::make_unique<ZModelNode>();
    ZCopyText(node->name, sizeof node->name, "center");
    node->text[0] = node->text2[0] = 0;
    node->bone = Root();
    // Inverted, so that the first vertex replaces both ends; without vertices the box stays this
    // way.
    for (int k = 0; k < 3; ++k) {
        node->boxMin[k] = Unset;
        node->boxMax[k] = -Unset;
    }
    const auto composed = ZComposedRest(*this);
    for (auto& bone : bones)
        for (auto& mesh : bone->meshes) {
            const ZMeshShape& s = *mesh->shape;
            for (int32_t v = 0; v < s.vertexCount; ++v) {
                // Positions are stored in the space of the vertex's bone, which for the first
                // otherBoneCount vertices need not be the mesh's bone.
                const int32_t b = v < s.otherBoneCount ? s.vertexBones[size_t(v)] : bone->index;
                float p[3];
                Carry(composed[size_t(b)].data(), &s.positions[size_t(v) * 3], p);
                for (int k = 0; k < 3; ++k) {
                    node->boxMin[k] = std::fmin(node->boxMin[k], p[k]);
                    node->boxMax[k] = std::fmax(node->boxMax[k], p[k]);
                }
            }
        }
    // Centre to minimum corner is half the diagonal: an axis from -1 to 3 has centre 1 and adds 4
    // to d2.
    float d2 = 0;
    for (int k = 0; k < 3; ++k) {
        node->centre[k] = (node->boxMin[k] + node->boxMax[k]) * 0.5f;
        d2 += (node->centre[k] - node->boxMin[k]) * (node->centre[k] - node->boxMin[k]);
    }
    node->radius = std::sqrt(d2);
    AddNode(std::move(node));
}

// The caller owns the result. FinishLoad is not used here, because rest scales, the default face
// animation and the centre node are copied from the source and would otherwise be made twice.
ZModel* ZModel::CreateInstance() const {
    auto* copy = new ZModel(renderer);
    copy->isInstance = 1;
    copy->fileVertices = fileVertices;
    copy->fileTriangles = fileTriangles;
    copy->timeline = timeline;
    std::memcpy(copy->path, path, sizeof path);
    copy->textures = textures;
    std::memcpy(copy->rootTransform, rootTransform, sizeof rootTransform);
    copy->bones.reserve(bones.size());
    for (const auto& b : bones) {
        auto nb = std::make_unique<ZBone>();
        nb->index = b->index;
        nb->name = b->name;
        nb->keys = b->keys;
        std::memcpy(nb->rest, b->rest, sizeof b->rest);
        std::memcpy(nb->restRotation, b->restRotation, sizeof b->restRotation);
        std::memcpy(nb->restTranslation, b->restTranslation, sizeof b->restTranslation);
        std::memcpy(nb->restScale, b->restScale, sizeof b->restScale);
        std::memcpy(nb->local, b->local, sizeof b->local);
        std::memcpy(nb->world, b->world, sizeof b->world);
        std::memcpy(nb->camera, b->camera, sizeof b->camera);
        nb->colour = b->colour;
        nb->opacity = b->opacity;
        nb->hidden = b->hidden;
        nb->glow = b->glow;
        nb->inView = b->inView;
        if (b->hasBox)
            nb->SetBox(b->boxMin, b->boxMax);
        // Same order as the prototype's list (newest first).
        for (const auto& m : b->meshes) {
            auto nm = std::make_unique<ZMesh>(*m);
            // The copied pointers still lead to the source's colours; LinkSharedColours below sets
            // new ones.
            nm->colourSource.clear();
            nb->meshes.push_back(std::move(nm));
        }
        copy->bones.push_back(std::move(nb));
    }
    // A second pass, because child and sibling links can point to bones not yet created in the
    // first. It relies on each bone's index being its place in the vector.
    for (size_t i = 0; i < bones.size(); ++i) {
        const ZBone& b = *bones[i];
        ZBone& nb = *copy->bones[i];
        nb.parent = b.parent ? copy->bones[size_t(b.parent->index)].get() : nullptr;
        nb.child = b.child ? copy->bones[size_t(b.child->index)].get() : nullptr;
        nb.sibling = b.sibling ? copy->bones[size_t(b.sibling->index)].get() : nullptr;
    }
    for (const auto& n : nodes) {
        auto nn = std::make_unique<ZModelNode>(*n);
        nn->bone = n->bone ? copy->bones[size_t(n->bone->index)].get() : nullptr;
        copy->AddNode(std::move(nn));
    }
    for (const auto& f : faceAnims) {
        auto nf = std::make_unique<ZFaceAnim>();
        std::memcpy(nf->name, f->name, sizeof f->name);
        nf->group = f->group;
        nf->texture = f->texture;
        nf->offset[0] = f->offset[0];
        nf->offset[1] = f->offset[1];
        // Mesh lists are rebuilt from the copy's meshes instead of copied, as the source's
        // pointers would alter the source. The default animation takes all meshes, the others
        // those of their group.
        const bool all = std::strcmp(f->name, DefaultFaceAnim) == 0;
        for (auto& b : copy->bones)
            for (auto& m : b->meshes)
                if (all || m->group == nf->group)
                    nf->meshes.push_back(m.get());
        copy->AddFaceAnim(std::move(nf));
    }
    copy->LinkSharedColours();
    copy->SetMeshDrawFlags();
    copy->Light(nullptr);
    return copy;
}
