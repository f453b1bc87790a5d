// The ASCII scene export reader: materials, geometry and helper objects with their transforms,
// parents, meshes, Physique weights and position and rotation tracks, into the same ZModel.
// Every index is compared with the table it names (records past it are skipped), every word is
// read into a bounded string, and counts are capped.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "devices/ZVideoDevice.h"
#include "foundation/ZFile.h"
#include "foundation/ZMath.h"
#include "foundation/ZText.h"
#include "model/ZFrameOps.h"
#include "model/ZModel.h"
#include "platform/ZMessageBox.h"

namespace {

constexpr int64_t MaxFileBytes = int64_t(64) << 20;
constexpr size_t WordLimit = 255;
constexpr size_t ParentLimit = 39;
constexpr int32_t MaxCount = 1 << 20; // vertices, faces, texture vertices of one object
constexpr int32_t MaxMaterials = 4096;
constexpr int32_t MaxInfluences = 16;
constexpr float DefaultFrameSpeed = 30, DefaultTicks = 160;
constexpr float SameKeyTime = 1e-6f;
constexpr float Identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

struct Material {
    std::string name;
    uint32_t colour = 0xFFFFFFFF;
    int32_t handle = 0, kind = 0;
    uint32_t flags = 0;
    float uTiling = 1, vTiling = 1;
    std::vector<Material> subs;
};

struct Face {
    int32_t v[3] = {0, 0, 0}; // corners A, C, B
    float uv[3][2] = {};
    float normal[3][3] = {};
    int32_t materialId = -1;
    int32_t texture = 0; // texture record
    bool read = false;   // a record with indices inside the vertex table filled it
};

struct Key {
    float time;
    bool hasRotation = false, hasPosition = false;
    float q[4] = {0, 0, 0, 1};
    float p[3] = {0, 0, 0};
};

struct Node {
    std::string name, parentName;
    float tm[12];
    std::vector<float> positions; // 3 a vertex
    std::vector<std::string> vertexBone;
    std::vector<std::vector<std::pair<std::string, float>>> influences;
    std::vector<Face> faces;
    std::vector<float> tverts; // 2 each
    std::vector<Key> keys;
    bool hasKeys = false;
    float previousRotation[4] = {0, 0, 0, 1};
    int32_t normalFace = -1;
    Node* parent = nullptr;
    int32_t bone = -1;
    Node() { std::memcpy(tm, Identity, sizeof tm); }
};

class AseReader {
  public:
    AseReader(ZModel& m, const char* t, size_t n, std::string f)
        : model(m), text(t), end(t + n), at(t), folder(std::move(f)) {}

    bool Read();
    std::string error;

  private:
    // Characters and arguments, all bounded by the end of the text.
    bool AtEnd() const { return at >= end; }
    void SkipSpace() {
        while (at < end && (*at == ' ' || *at == '\t' || *at == '\r' || *at == '\n'))
            ++at;
    }
    std::string Word(size_t limit = WordLimit) {
        SkipSpace();
        const char* start = at;
        while (at < end && !(*at == ' ' || *at == '\t' || *at == '\r' || *at == '\n'))
            ++at;
        return std::string(start, ZCp949Fit(start, size_t(at - start), limit));
    }
    std::string Quoted(size_t limit = WordLimit) {
        while (at < end && *at != '"' && *at != '\n' && *at != '*' && *at != '{' && *at != '}')
            ++at;
        if (at >= end || *at != '"')
            return std::string();
        const char* start = ++at;
        while (at < end && *at != '"')
            ++at;
        std::string s(start, ZCp949Fit(start, size_t(at - start), limit));
        if (at < end)
            ++at;
        return s;
    }
    double Number() {
        SkipSpace();
        char buf[64];
        size_t n = 0;
        while (at < end && n + 1 < sizeof buf && (std::strchr("+-.0123456789eE", *at) != nullptr))
            buf[n++] = *at++;
        buf[n] = 0;
        const double v = n ? std::strtod(buf, nullptr) : 0.0;
        return std::isfinite(v) ? v : 0.0;
    }
    int32_t Int() {
        const double v = Number();
        return v > 2e9 ? int32_t(2e9) : v < -2e9 ? int32_t(-2e9) : int32_t(v);
    }
    float Real() { return float(Number()); }
    void PastColon() {
        while (at < end && *at != ':' && *at != '\n')
            ++at;
        if (at < end && *at == ':')
            ++at;
    }
    void Point(float* out) { // (x, y, z) read, stored (x, z, y)
        out[0] = Real();
        out[2] = Real();
        out[1] = Real();
    }
    // Past the keyword's arguments and any braced block after them, to the next '*' outside
    // braces (or a close brace that is not ours).
    void SkipUnknown() {
        int32_t depth = 0;
        while (at < end) {
            const char c = *at;
            if (c == '{')
                ++depth;
            else if (c == '}') {
                if (depth == 0)
                    return;
                --depth;
            } else if (c == '*' && depth == 0)
                return;
            ++at;
        }
    }
    float Seconds(float ticks) const {
        const float d = ticksPerFrame * frameSpeed;
        return d > 0 ? ticks / d : 0.0f;
    }

    void Keyword(const std::string& w);
    void Bitmap();
    Material* CurrentMaterial() {
        return materialStack.empty() ? nullptr : materialStack.back().first;
    }
    void MaterialRef(int32_t m);
    Key& KeyAt(float time);
    bool Build();

    ZModel& model;
    const char* text;
    const char* end;
    const char* at;
    std::string folder;
    int32_t depth = 0;
    float frameSpeed = DefaultFrameSpeed, ticksPerFrame = DefaultTicks;
    std::vector<Material> materials;
    // The material keywords act on, with the brace depth its block opened at.
    std::vector<std::pair<Material*, int32_t>> materialStack;
    std::vector<std::unique_ptr<Node>> nodes;
    Node* node = nullptr;
    bool warned = false;
    float length = 0;
};

bool AseReader::Read() {
    SkipSpace();
    static const char Magic[] = "*3DSMAX_ASCIIEXPORT";
    if (size_t(end - at) < sizeof Magic - 1 || std::memcmp(at, Magic, sizeof Magic - 1) != 0) {
        error = "not an ASCII scene export";
        return false;
    }
    while (at < end) {
        const char c = *at;
        if (c == '{') {
            ++depth, ++at;
        } else if (c == '}') {
            ++at;
            if (depth > 0)
                --depth;
            while (!materialStack.empty() && materialStack.back().second > depth)
                materialStack.pop_back();
        } else if (c == '*') {
            ++at;
            const std::string w = "*" + Word(63);
            Keyword(w);
        } else {
            ++at;
        }
    }
    return Build();
}

Key& AseReader::KeyAt(float time) {
    length = std::fmax(length, time);
    auto& keys = node->keys;
    size_t i = 0;
    while (i < keys.size() && keys[i].time < time - SameKeyTime)
        ++i;
    if (i < keys.size() && std::fabs(keys[i].time - time) <= SameKeyTime)
        return keys[i];
    Key k;
    k.time = time;
    return *keys.insert(keys.begin() + std::ptrdiff_t(i), k);
}

void AseReader::Bitmap() {
    std::string path = Quoted();
    Material* m = CurrentMaterial();
    if (!m)
        return;
    const size_t slash = path.find_last_of('\\');
    if (slash != std::string::npos)
        path = path.substr(slash + 1);
    const size_t fslash = path.find_last_of('/');
    const std::string file = fslash != std::string::npos ? path.substr(fslash + 1) : path;
    if (!folder.empty())
        path = folder + "/" + path;
    if (path.find("_mask") != std::string::npos || file.empty())
        return;
    m->handle = model.renderer ? model.renderer->LoadTexture(path.c_str(), 0) : 0;
    switch (file[0]) {
        case '#':
            m->kind = 2;
            break;
        case '@':
            m->kind = 1;
            break;
        case '[':
            m->flags = ZDraw::Deferred;
            break;
        case '}':
            m->flags = 0x1C00000;
            break;
        case '~':
            m->flags = 0xC00000;
            break;
        default:
            break;
    }
}

void AseReader::MaterialRef(int32_t index) {
    if (!node || index < 0 || size_t(index) >= materials.size())
        return;
    const Material& mat = materials[size_t(index)];
    for (Face& f : node->faces) {
        const Material* m = &mat;
        // Modulo the sub-material count; without sub-materials the material itself.
        if (!mat.subs.empty() && f.materialId >= 0)
            m = &mat.subs[size_t(f.materialId) % mat.subs.size()];
        // One texture record per distinct look.
        int32_t record = -1;
        for (size_t r = 0; r < model.textures.size(); ++r) {
            const ZModel::TextureRecord& t = model.textures[r];
            if (t.handle == m->handle && t.kind == m->kind && t.drawFlags == m->flags &&
                t.opacity == (m->colour >> 24))
                record = int32_t(r);
        }
        if (record < 0 && model.textures.size() < 256) {
            ZModel::TextureRecord t;
            ZCopyText(t.name, sizeof t.name, m->name.c_str());
            t.handle = m->handle;
            t.kind = m->kind;
            t.drawFlags = m->flags;
            t.opacity = uint8_t(m->colour >> 24);
            model.textures.push_back(t);
            record = int32_t(model.textures.size()) - 1;
        }
        f.texture = record < 0 ? 0 : record;
        for (auto& uv : f.uv)
            uv[0] *= m->uTiling, uv[1] *= m->vTiling;
        if (m->handle < 1 && !warned) {
            warned = true;
            char msg[512];
            std::snprintf(msg, sizeof msg, "%s -> %s 에 텍스쳐 없는 %s 사용", model.GetPath(),
                          node->name.c_str(), mat.subs.empty() ? "material" : "Multi/Sub material");
            ZMessageBox(nullptr, msg, "경고", ZMessageBoxKind::Warning);
        }
    }
}

void AseReader::Keyword(const std::string& w) {
    auto count = [&](int32_t n) { return n < 0 ? 0 : n > MaxCount ? MaxCount : n; };
    if (w == "*SCENE_FRAMESPEED") {
        frameSpeed = Real();
    } else if (w == "*SCENE_TICKSPERFRAME") {
        ticksPerFrame = Real();
    } else if (w == "*MATERIAL_COUNT") {
        const int32_t n = Int();
        materials.assign(size_t(n < 0 ? 0 : n > MaxMaterials ? MaxMaterials : n), Material());
        materialStack.clear();
    } else if (w == "*MATERIAL") {
        const int32_t i = Int();
        materialStack.clear();
        if (i >= 0 && size_t(i) < materials.size())
            materialStack.push_back({&materials[size_t(i)], depth + 1});
    } else if (w == "*NUMSUBMTLS") {
        const int32_t n = Int();
        if (Material* m = CurrentMaterial())
            m->subs.assign(size_t(n < 0 ? 0 : n > MaxMaterials ? MaxMaterials : n), Material());
    } else if (w == "*SUBMATERIAL") {
        const int32_t i = Int();
        Material* m = CurrentMaterial();
        if (m && i >= 0 && size_t(i) < m->subs.size())
            materialStack.push_back({&m->subs[size_t(i)], depth + 1});
        else
            materialStack.push_back({nullptr, depth + 1}); // a record past the table: ignored
    } else if (w == "*MATERIAL_NAME") {
        const std::string name = Quoted();
        if (Material* m = CurrentMaterial())
            m->name = name;
    } else if (w == "*MATERIAL_DIFFUSE") {
        const float r = Real(), g = Real(), b = Real();
        auto byte = [](float v) { return uint32_t(v <= 0 ? 0 : v >= 1 ? 255 : v * 255); };
        if (Material* m = CurrentMaterial())
            m->colour = 0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
    } else if (w == "*MATERIAL_TRANSPARENCY") {
        const float t = Real();
        const float a = 255 - std::floor((t < 0 ? 0 : t > 1 ? 1 : t) * 255);
        if (Material* m = CurrentMaterial())
            m->colour = (m->colour & 0xFFFFFF) | uint32_t(a) << 24;
    } else if (w == "*UVW_U_TILING" || w == "*UVW_V_TILING") {
        const float t = Real();
        if (Material* m = CurrentMaterial())
            (w[5] == 'U' ? m->uTiling : m->vTiling) = std::isfinite(t) ? t : 1.0f;
    } else if (w == "*BITMAP") {
        Bitmap();
    } else if (w == "*GEOMOBJECT" || w == "*HELPEROBJECT") {
        nodes.push_back(std::make_unique<Node>());
        node = nodes.back().get();
    } else if (w == "*NODE_NAME") {
        const std::string name = Quoted();
        if (node)
            node->name = name;
    } else if (w == "*NODE_PARENT") {
        const std::string name = Quoted(ParentLimit);
        if (node)
            node->parentName = name;
    } else if (w.rfind("*TM_ROW", 0) == 0 && w.size() == 8 && w[7] >= '0' && w[7] <= '3') {
        float p[3];
        Point(p);
        // Rows 1 and 2 trade places with the axis exchange.
        const int row = w[7] == '1' ? 2 : w[7] == '2' ? 1 : w[7] - '0';
        if (node)
            std::memcpy(node->tm + row * 3, p, sizeof p);
    } else if (w == "*MESH_NUMVERTEX") {
        const int32_t n = count(Int());
        if (node) {
            node->positions.assign(size_t(n) * 3, 0.0f);
            node->vertexBone.assign(size_t(n), node->name);
            node->influences.assign(size_t(n), {});
        }
    } else if (w == "*MESH_NUMFACES") {
        const int32_t n = count(Int());
        if (node)
            node->faces.assign(size_t(n), Face());
    } else if (w == "*MESH_VERTEX") {
        const int32_t i = Int();
        float p[3];
        Point(p);
        if (node && i >= 0 && size_t(i) < node->vertexBone.size()) {
            std::memcpy(&node->positions[size_t(i) * 3], p, sizeof p);
            node->vertexBone[size_t(i)] = node->name;
            node->influences[size_t(i)].clear();
        }
    } else if (w == "*MESH_FACE") {
        const int32_t i = Int();
        int32_t v[3];
        // "i:  A: a B: b C: c": each number follows the next ':' of the line.
        PastColon();
        for (int32_t& k : v) {
            PastColon();
            k = Int();
        }
        // The same line may give the material id.
        int32_t materialId = -1;
        const char* line = at;
        while (line < end && *line != '\n')
            ++line;
        const char* id = static_cast<const char*>(memmem(at, size_t(line - at), "*MESH_MTLID", 11));
        if (id) {
            at = id + 11;
            materialId = Int();
        }
        if (node && i >= 0 && size_t(i) < node->faces.size()) {
            Face& f = node->faces[size_t(i)];
            const int32_t n = int32_t(node->vertexBone.size());
            if (v[0] >= 0 && v[0] < n && v[1] >= 0 && v[1] < n && v[2] >= 0 && v[2] < n) {
                f.v[0] = v[0], f.v[1] = v[2], f.v[2] = v[1];
                f.materialId = materialId;
                f.read = true;
            }
        }
    } else if (w == "*MESH_NUMTVERTEX") {
        const int32_t n = count(Int());
        if (node && size_t(n) * 2 > node->tverts.size())
            node->tverts.resize(size_t(n) * 2, 0.0f);
    } else if (w == "*MESH_TVERT") {
        const int32_t i = Int();
        const float u = Real(), v = Real();
        if (node && i >= 0 && size_t(i) * 2 < node->tverts.size())
            node->tverts[size_t(i) * 2] = u, node->tverts[size_t(i) * 2 + 1] = v;
    } else if (w == "*MESH_TFACE") {
        const int32_t i = Int();
        int32_t t[3];
        for (int32_t& k : t)
            k = Int();
        const size_t n = node ? node->tverts.size() / 2 : 0;
        if (node && i >= 0 && size_t(i) < node->faces.size() && t[0] >= 0 && size_t(t[0]) < n &&
            t[1] >= 0 && size_t(t[1]) < n && t[2] >= 0 && size_t(t[2]) < n) {
            Face& f = node->faces[size_t(i)];
            const int32_t order[3] = {t[0], t[2], t[1]};
            for (int k = 0; k < 3; ++k) {
                f.uv[k][0] = node->tverts[size_t(order[k]) * 2];
                f.uv[k][1] = 1.0f - node->tverts[size_t(order[k]) * 2 + 1];
            }
        }
    } else if (w == "*MESH_FACENORMAL") {
        const int32_t i = Int();
        Real(), Real(), Real();
        if (node)
            node->normalFace = i >= 0 && size_t(i) < node->faces.size() ? i : -1;
    } else if (w == "*MESH_VERTEXNORMAL") {
        const int32_t v = Int();
        float n[3];
        Point(n);
        if (node && node->normalFace >= 0) {
            Face& f = node->faces[size_t(node->normalFace)];
            for (int k = 0; k < 3; ++k)
                if (f.v[k] == v)
                    std::memcpy(f.normal[k], n, sizeof n);
        }
    } else if (w == "*MATERIAL_REF") {
        MaterialRef(Int());
    } else if (w == "*CONTROL_POS_KEY" || w == "*CONTROL_BEZIER_POS_KEY" ||
               w == "*CONTROL_POS_SAMPLE") {
        const float t = Seconds(Real());
        float p[3];
        Point(p);
        if (node) {
            node->hasKeys = true;
            Key& k = KeyAt(t);
            k.hasPosition = true;
            std::memcpy(k.p, p, sizeof p);
        }
    } else if (w == "*CONTROL_ROT_KEY" || w == "*CONTROL_TCB_ROT_KEY" ||
               w == "*CONTROL_ROT_SAMPLE") {
        const float ticks = Real();
        float axis[3];
        Point(axis);
        const float angle = Real();
        if (!node)
            return;
        NormalizeVector(axis);
        float q[4];
        QuaternionFromAxisAngle(q, axis, -angle);
        NormalizeQuaternion(q);
        if (w != "*CONTROL_ROT_KEY" && ticks != 0) {
            const float* a = node->previousRotation;
            const float r[4] = {a[3] * q[0] + a[0] * q[3] + a[1] * q[2] - a[2] * q[1],
                                a[3] * q[1] - a[0] * q[2] + a[1] * q[3] + a[2] * q[0],
                                a[3] * q[2] + a[0] * q[1] - a[1] * q[0] + a[2] * q[3],
                                a[3] * q[3] - a[0] * q[0] - a[1] * q[1] - a[2] * q[2]};
            std::memcpy(q, r, sizeof q);
            NormalizeQuaternion(q);
        }
        std::memcpy(node->previousRotation, q, sizeof q);
        node->hasKeys = true;
        Key& k = KeyAt(Seconds(ticks));
        k.hasRotation = true;
        std::memcpy(k.q, q, sizeof q);
    } else if (w == "*MESH_PHYSIQUE_VERTEX") {
        const int32_t i = Int();
        float p[3];
        Point(p);
        const std::string kind = Word(31);
        const bool ok = node && i >= 0 && size_t(i) < node->vertexBone.size();
        if (ok)
            std::memcpy(&node->positions[size_t(i) * 3], p, sizeof p);
        if (kind == "*BLENDED_TYPE") {
            std::vector<std::pair<std::string, float>> list;
            float sum = 0;
            while (int32_t(list.size()) < MaxInfluences && sum < 1.0f) {
                std::string bone = Quoted();
                if (bone.empty())
                    break;
                if (at < end)
                    ++at; // the one character between the name and the weight
                const float weight = Real();
                list.emplace_back(bone, weight);
                sum += weight > 0 ? weight : 0;
            }
            if (ok && !list.empty()) {
                node->vertexBone[size_t(i)] = list[0].first;
                node->influences[size_t(i)] = std::move(list);
            }
        } else if (kind == "*RIGID_TYPE") {
            std::string bone = Quoted();
            if (ok && !bone.empty()) {
                node->vertexBone[size_t(i)] = bone;
                node->influences[size_t(i)].clear();
            }
        }
    } else if (w == "*SCENE" || w == "*NODE_TM" || w == "*MESH" || w == "*MESH_VERTEX_LIST" ||
               w == "*MESH_FACE_LIST" || w == "*MESH_TVERTLIST" || w == "*MESH_TFACELIST" ||
               w == "*MESH_NORMALS" || w == "*TM_ANIMATION" || w == "*MESH_PHYSIQUE_VERTEX_LIST" ||
               w == "*MATERIAL_LIST" || w == "*MAP_DIFFUSE" || w == "*MAP_REFLECT" ||
               w == "*CONTROL_POS_LINEAR" || w == "*CONTROL_ROT_LINEAR" ||
               w == "*CONTROL_POS_BEZIER" || w == "*CONTROL_ROT_TCB" || w == "*CONTROL_POS_TRACK" ||
               w == "*CONTROL_ROT_TRACK") {
        // Entered: their contents are read as they come.
    } else {
        SkipUnknown();
    }
}

bool AseReader::Build() {
    if (nodes.empty()) {
        error = "the export holds no objects";
        return false;
    }
    if (nodes.size() > size_t(ZModel::MaxBones)) {
        error = "the export holds more than 255 objects";
        return false;
    }
    auto find = [&](const std::string& name, const Node* self) -> Node* {
        for (auto& n : nodes)
            if (n.get() != self && n->name == name)
                return n.get();
        return nullptr;
    };
    for (auto& n : nodes)
        n->parent = n->parentName.empty() ? nullptr : find(n->parentName, n.get());
    // A chain of parents that comes back to itself makes its node a root.
    for (auto& n : nodes) {
        const Node* p = n->parent;
        for (size_t steps = 0; p && steps <= nodes.size(); ++steps)
            p = p->parent;
        if (p)
            n->parent = nullptr;
    }
    // Bones in tree order (parents first); nodes are newest first in the export's sense.
    std::vector<Node*> order;
    std::vector<bool> done(nodes.size(), false);
    for (size_t pass = 0; order.size() < nodes.size() && pass <= nodes.size(); ++pass)
        for (size_t i = 0; i < nodes.size(); ++i) {
            Node* n = nodes[i].get();
            if (done[i] || (n->parent && n->parent->bone < 0))
                continue;
            done[i] = true;
            n->bone = int32_t(order.size());
            order.push_back(n);
        }
    if (order.size() != nodes.size()) {
        error = "the object parents do not form a tree";
        return false;
    }
    for (Node* n : order) {
        auto b = std::make_unique<ZBone>();
        b->name = n->name.substr(0, ZCp949Fit(n->name.c_str(), n->name.size(), 63));
        b->index = n->bone;
        if (n->parent) {
            float inverse[12];
            ZInvertFrame(n->parent->tm, inverse);
            FrameMultiply(b->rest, n->tm, inverse);
            ZBone* p = model.bones[size_t(n->parent->bone)].get();
            b->parent = p;
            b->sibling = p->child;
            p->child = b.get();
        } else {
            std::memcpy(b->rest, n->tm, sizeof b->rest);
            if (!model.bones.empty()) {
                // Roots are joined as siblings under the first.
                ZBone* first = model.bones[0].get();
                b->sibling = first->sibling;
                first->sibling = b.get();
            }
        }
        QuaternionFromFrame(b->restRotation, b->rest);
        std::memcpy(b->restTranslation, b->rest + 9, sizeof b->restTranslation);
        std::memcpy(b->local, b->rest, sizeof b->rest);
        std::memcpy(b->world, b->rest, sizeof b->rest);
        std::memcpy(b->camera, b->rest, sizeof b->rest);
        if (n->hasKeys && !n->keys.empty()) {
            auto keys = std::make_shared<ZBoneKeys>();
            for (const Key& k : n->keys) {
                if (k.hasRotation)
                    keys->rotations.push_back({k.time, {k.q[0], k.q[1], k.q[2], k.q[3]}});
                if (k.hasPosition)
                    keys->positions.push_back({k.time, k.p[0], k.p[1], k.p[2]});
            }
            if (!keys->rotations.empty() && keys->rotations.back().time < length) {
                ZRotationKey last = keys->rotations.back();
                last.time = length;
                keys->rotations.push_back(last);
            }
            if (!keys->positions.empty() && keys->positions.back().time < length) {
                ZPositionKey last = keys->positions.back();
                last.time = length;
                keys->positions.push_back(last);
            }
            keys->lists = (keys->rotations.empty() ? 0 : ZBoneKeys::Rotation) |
                          (keys->positions.empty() ? 0 : ZBoneKeys::Position);
            b->keys = std::move(keys);
        }
        model.bones.push_back(std::move(b));
    }
    model.timeline->length = length;
    if (model.textures.empty())
        model.textures.emplace_back();

    // Vertices and faces of every node that is not a skeleton bone.
    std::vector<ZSourceVertex> vertices;
    std::vector<ZTriangle> triangles;
    for (Node* n : order) {
        if (n->name.find("Bip") != std::string::npos)
            continue;
        const int32_t base = int32_t(vertices.size());
        const size_t count = n->vertexBone.size();
        for (size_t v = 0; v < count; ++v) {
            ZSourceVertex sv;
            std::memcpy(sv.p, &n->positions[v * 3], sizeof sv.p);
            for (const auto& [name, weight] : n->influences[v])
                if (Node* bn = find(name, nullptr))
                    sv.weights.emplace_back(bn->bone, weight);
            if (sv.weights.empty()) {
                Node* bn = n->vertexBone[v] == n->name ? n : find(n->vertexBone[v], nullptr);
                sv.weights.emplace_back((bn ? bn : n)->bone, 1.0f);
            }
            vertices.push_back(std::move(sv));
        }
        for (const Face& f : n->faces) {
            // A later vertex count may have shrunk the table under a face read before it.
            if (!f.read || size_t(std::max({f.v[0], f.v[1], f.v[2]})) >= count)
                continue;
            ZTriangle t;
            for (int k = 0; k < 3; ++k) {
                t.c[k].vertex = base + f.v[k];
                std::memcpy(t.c[k].normal, f.normal[k], sizeof t.c[k].normal);
                t.c[k].u = f.uv[k][0];
                t.c[k].v = f.uv[k][1];
            }
            t.texture = f.texture;
            t.bone = n->bone;
            triangles.push_back(t);
        }
    }
    model.fileVertices = int32_t(vertices.size());
    model.fileTriangles = int32_t(triangles.size());
    ZFillNormals(vertices, triangles);
    return ZBuildMeshes(model, vertices, triangles, error);
}

} // namespace

int32_t ZModel::LoadImportedBytes(const char* data, size_t size, const char* name) {
    error.clear();
    ZCopyText(path, sizeof path, name ? name : "");
    std::string folder;
    if (const char* slash = name ? std::strrchr(name, '/') : nullptr)
        folder.assign(name, size_t(slash - name));
    AseReader reader(*this, data, size, folder);
    if (!reader.Read()) {
        error = reader.error;
        return 1;
    }
    FinishLoad();
    return 0;
}

int32_t ZModel::LoadImported(const char* name) {
    if (!name)
        return 1;
    std::vector<uint8_t> bytes;
    if (!ReadModelFile(name, bytes))
        return 1;
    return LoadImportedBytes(reinterpret_cast<const char*>(bytes.data()), bytes.size(), name);
}
