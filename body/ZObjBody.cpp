/*
 * Moves, poses, draws and answers for a body with a model: its collision spheres, traced boxes,
 * script regions, attachments, flares, shadow and breath. Most calls only queue work: moves and
 * turns add up in pending fields, and the dirty bits say what must be rebuilt. Update carries this
 * out in a fixed order: gravity and motion, the attachment, turn and move, then the pose, and the
 * boxes and bones that are read from it. Collision works on the physical position, while the model
 * is shown at the displayed one, which may lag behind on stairs. Draw runs fades and effects from
 * the clock that Update advances, and Message turns words from scripts and saves into calls on all
 * of this.
 */
#include "body/ZObjBody.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "body/ZBoxSweep.h"
#include "foundation/ZMath.h"
#include "foundation/ZTables.h"
#include "foundation/ZText.h"
#include "model/ZFrameOps.h"
#include "model/ZModel.h"
#include "render/ZBillboard.h"
#include "render/ZCurrentRenderer.h"
#include "render/ZRenderer.h"
#include "render/ZView.h"
#include "script/ZScriptParser.h"
#include "world/ZScriptValue.h"
#include "world/ZWorld.h"

namespace {

// Event frames per second of motion time: 0.5 seconds is frame 15.
constexpr float kEventRate = 30.0f;
constexpr float kFootOffset = 3.2f;
// A move smaller than this on all three axes does not file the body again.
constexpr float kMoveEpsilon = 0.00001f;
// Slack added on each side of a script region, so that a point on its surface, slightly off
// through rounding, still counts as inside.
constexpr float kRegionTolerance = 0.3f;
constexpr float kFadeTime = 1.0f;
constexpr const char* kSoundManager = "사운드";
constexpr const char* kStand = "서있기";
constexpr const char* kWalkInPlace = "제자리걸음";

// Floor materials of the level, by material modulo 7.
const char* const kFloorWords[7] = {"나무바닥", "나무바닥", "나무깔개", "질퍽바닥",
                                    "삐걱바닥", "콘크리트", "철바닥"};

float Dot(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// A vector given in the body's rows (side, up, forward) carried into the world.
void Rotate(const float* rows, const float* v, float* out) {
    ZCarryVector(rows, v, out);
}

constexpr int32_t kMaxValues = 64;

bool Finite3(const float* v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

} // namespace

const char* ZFloorWord(int32_t material) {
    // The remainder keeps the sign of the material, so -1 gives -1 and is lifted to 6; 9 gives 2.
    int32_t m = material % 7;
    if (m < 0)
        m += 7;
    return kFloorWords[m];
}

ZObjBody::ZObjBody() {
    motion.SetModel(nullptr);
}

// The sprite goes back to the renderer that made it, if it has one. The model is deleted only when
// this body loaded it for itself; a renderer's model is released through the current renderer.
ZObjBody::~ZObjBody() {
    if (flareSprite) {
        if (flareSprite->renderer)
            flareSprite->renderer->DestroyObject(flareSprite);
        else
            delete flareSprite;
        flareSprite = nullptr;
    }
    if (model) {
        if (ownModel)
            delete model;
        else if (ZRenderer* r = ZCurrentRenderer())
            r->ReleaseModel(model);
    }
    model = nullptr;
}

void ZObjBody::OnAttach() {
    Refile();
}

void ZObjBody::Refile() {
    if (!world || !(flags & kAreaFiledFlags))
        return;
    // The world keeps an object's area list only as its flags were when it came in; a body
    // that became pickable or collidable later must be filed where it stands now.
    float at[3];
    CellPoint(at);
    const int32_t now = world->AreaAt(at);
    // The old area is passed as -1 rather than the stored one, so the body is entered without
    // being taken out of another area first.
    world->MoveArea(-1, now, this);
    area = now;
}

// Replaces the model and rebuilds what is measured from it: bounds, centre, spheres, bound boxes
// and effects. The measuring is done at the identity frame, and the closing Pose(false) moves the
// model to the body's real place, so a new measurement belongs before that call. Returns false and
// leaves the body without a model when the name is empty or loading fails.
bool ZObjBody::LoadModel(const char* file) {
    if (model) {
        if (ownModel)
            delete model;
        else if (ZRenderer* r = ZCurrentRenderer())
            r->ReleaseModel(model);
        model = nullptr;
    }
    // The motion control holds a plain pointer to the model, so it is cleared before anything can
    // fail and return.
    motion.SetModel(nullptr);
    ZCopyText(modelFile, sizeof modelFile, file ? file : "");
    if (!file || !file[0])
        return false;
    ZRenderer* renderer = ZCurrentRenderer();
    if (renderer && renderer->modelOps) {
        model = renderer->LoadModel(file);
        ownModel = false;
    } else {
        // Tools and tests without a render scene load the model for themselves.
        auto* own = new ZModel(nullptr);
        if (own->Load(file) != 0) {
            delete own;
        } else {
            model = own;
            ownModel = true;
        }
    }
    if (!model) {
        std::fprintf(stderr, "body: model %s could not be loaded\n", file);
        return false;
    }
    motion.SetModel(model);
    motion.Play(kStand, true);
    // Set-up measures in the model's own space: the identity frame at the origin.
    const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    model->SetTransform(model->EvaluatePose(0.0f), identity);
    model->UpdateFrames(nullptr);
    float box[6];
    model->GetBounds(box);
    // A model without geometry can give a box whose minimum lies above its maximum; the earlier
    // radius and centre then stay.
    if (box[0] <= box[3]) {
        const float d[3] = {box[3] - box[0], box[4] - box[1], box[5] - box[2]};
        boundRadius = 0.5f * std::sqrt(Dot(d, d));
        for (int k = 0; k < 3; ++k)
            boundCentre[k] = 0.5f * (box[k] + box[3 + k]);
    }
    float nodeBox[6];
    // This centre, not the origin, later decides which area the body is filed in.
    if (model->GetNodeWorldBounds("center", nodeBox))
        for (int k = 0; k < 3; ++k)
            centre[k] = 0.5f * (nodeBox[k] + nodeBox[3 + k]);
    char name[16];
    // Gaps in the numbering are allowed here: a missing brush is skipped and the next number is
    // still tried.
    for (int n = 0; n < kMaxSpheres; ++n) {
        std::snprintf(name, sizeof name, "brush%d", n);
        const ZModelNode* node = model->FindNode(name);
        if (!node || !model->GetNodeWorldBounds(name, nodeBox))
            continue;
        float c[3], r = node->radius;
        for (int k = 0; k < 3; ++k)
            c[k] = 0.5f * (nodeBox[k] + nodeBox[3 + k]);
        // Without a radius on the node, half the wider horizontal side serves: a box 4 by 6 gives
        // 3.
        if (!(r > 0))
            r = 0.5f * std::max({nodeBox[3] - nodeBox[0], nodeBox[5] - nodeBox[2], 0.0f});
        if (AddSphere(c, r) >= 0)
            NormaliseSpheres();
    }
    for (int n = 0; n < kMaxBoundBoxes; ++n) {
        std::snprintf(name, sizeof name, "bound%d", n);
        if (model->FindNode(name))
            AddBoundBox(name);
    }
    // The shadow box is read from the model while it still stands at the identity frame, so this
    // has to run before the pose below.
    SetUpEffects();
    Pose(false);
    return true;
}

void ZObjBody::SetUpEffects() {
    const ZModelNode* centreNode = model ? model->FindNode("center") : nullptr;
    flares = ZBodyFlare::FromText(centreNode ? centreNode->text : nullptr);
    if (!flares.empty() && !flareSprite)
        if (ZRenderer* r = ZCurrentRenderer())
            flareSprite = r->LoadBillboard(ZBodyFlare::kSprite, 0);
    const ZModelNode* shadowNode = model ? model->FindNode("shadow") : nullptr;
    float box[6];
    if (!shadowNode || !model->GetNodeWorldBounds("shadow", box))
        return;
    int32_t type = 0;
    GetArg(shadowNode->text, "*type", "%d", &type);
    // The rectangular shadow is widened by a quarter about its middle, in x and z only: -4..4
    // becomes -5..5.
    if (type == 2)
        for (int k : {0, 2}) {
            const float mid = 0.5f * (box[k] + box[3 + k]), half = 0.5f * (box[3 + k] - box[k]);
            box[k] = mid - 1.25f * half;
            box[3 + k] = mid + 1.25f * half;
        }
    SetShadow(type, box);
}

// A type other than 1 or 2, or no box, takes an existing shadow away.
void ZObjBody::SetShadow(int32_t type, const float* box) {
    if ((type == 1 || type == 2) && box)
        shadow = std::make_unique<ZBlobShadow>(type, box);
    else
        shadow.reset();
}

void ZObjBody::TurnFlare(int32_t index, bool on) {
    if (index < 0 || index >= FlareCount())
        return;
    flares[static_cast<size_t>(index)].Switch(on);
}

// Adds one puff at the mouth. The head's frame is tried first under two kinds; without either, the
// puff starts at the body's centre and goes along its forward axis.
void ZObjBody::Breathe() {
    const float* head = GetTransform(5);
    if (!head)
        head = GetTransform(2);
    float mouth[3], ahead[3];
    if (head) {
        // The pointer leads into a buffer that GetTransform shares between calls, so everything
        // needed is copied before anything else asks for a transform. Normalising takes out the
        // scale held in the rows.
        float f[3] = {head[6], head[7], head[8]};
        NormalizeVector(f);
        for (int k = 0; k < 3; ++k) {
            mouth[k] = head[9 + k] + 0.6f * f[k];
            ahead[k] = f[k];
        }
    } else {
        GetForwardAxis(ahead);
        NormalizeVector(ahead);
        for (int k = 0; k < 3; ++k)
            mouth[k] = displayed[k] + centre[k];
    }
    if (!breath)
        breath = std::make_unique<ZBreathPuffs>();
    breath->Add(mouth, ahead);
}

void ZObjBody::DrawEffects(ZView* view) {
    // Effect time is what the clock gained since the last draw, not a frame time: a second draw
    // without an update in between gets 0, so fades do not run twice as fast with two views.
    const float dt = std::max(0.0f, clock - lastEffectsClock);
    lastEffectsClock = clock;
    if (shadow)
        shadow->Draw(view, world, this, displayed, orientation);
    for (ZBodyFlare& f : flares)
        f.UpdateAndDraw(view, model, world, this, dt, flareSprite);
    if (breath) {
        breath->Advance(dt);
        breath->Draw(view);
    }
}

// Reads model, position, rotation and scale. Only the orientation is applied here; position and
// angles go back to the caller, which decides where the body stands.
void ZObjBody::ReadPlacement(const char* args, float* pos, float* rot) {
    char pet[kPathBytes] = {};
    if (GetArg(args, "*pet", "%s", pet))
        LoadModel(pet);
    pos[0] = pos[1] = pos[2] = 0;
    rot[0] = rot[1] = rot[2] = 0;
    GetArg(args, "*pos", "%f %f %f", &pos[0], &pos[1], &pos[2]);
    GetArg(args, "*rot", "%f %f %f", &rot[0], &rot[1], &rot[2]);
    if (!Finite3(pos))
        pos[0] = pos[1] = pos[2] = 0;
    if (!Finite3(rot))
        rot[0] = rot[1] = rot[2] = 0;
    float s = 1.0f;
    // The condition is written so that NaN fails it too, along with zero, negative and huge
    // scales.
    if (GetArg(args, "*scale", "%f", &s) && !(s > 0.0f && s < 1e6f))
        s = 1.0f;
    scale = s;
    float m[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    RotateXYZ(m, rot[0] * kUnitsPerDegree, rot[1] * kUnitsPerDegree, rot[2] * kUnitsPerDegree);
    // The scale lives in the orientation rows, so vectors carried through them are scaled as well,
    // and code that needs a pure direction has to normalise first.
    for (int i = 0; i < 9; ++i)
        m[i] *= scale;
    SetOrientation(m);
}

void ZObjBody::ReadBodyArguments(const char* args, float* pos, float* rot) {
    ReadPlacement(args, pos, rot);
    // Where it stands now, if a save says it was moved since its creation.
    float now[3];
    // A complete, finite *at wins over *pos; pos still returns the place of creation to the
    // caller.
    if (GetArg(args, "*at", "%f %f %f", &now[0], &now[1], &now[2]) && Finite3(now))
        SetBodyPosition(now);
    else
        SetBodyPosition(pos);
    // Values are numbered without gaps: the first missing number ends the list, while an entry of
    // an unknown type is merely skipped.
    for (int32_t i = 0; i < kMaxValues; ++i) {
        char key[16], name[ZScriptValue::kNameCapacity] = {}, type[16] = {}, text[256] = {};
        std::snprintf(key, sizeof key, "*value%d", i);
        if (!GetArg(args, key, "%s %s %s", name, type, text))
            break;
        ZScriptValue v;
        if (std::strcmp(type, "STRING") == 0)
            v.SetString(text);
        else if (std::strcmp(type, "INT") == 0)
            v.SetInt(static_cast<int32_t>(std::strtol(text, nullptr, 10)));
        else
            continue;
        SetVariable(name, v);
    }
    GetArg(args, "*script", "%s", script);
    GetArg(args, "*openscript", "%s", openScript);
    if (GetArg(args, "*gravity", ""))
        SetGravity(true);
}

// Reads count numbers in a row. On failure out may be partly filled and after is left alone, so
// callers use neither unless it returns true. The finite test is needed because strtof also
// accepts words such as "inf" and "nan".
bool ZObjBody::ReadFloats(const char* text, float* out, int count, const char** after) {
    const char* p = text ? text : "";
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        out[i] = std::strtof(p, &end);
        if (end == p || !std::isfinite(out[i]))
            return false;
        p = end;
    }
    if (after)
        *after = p;
    return true;
}

// The centre is stored in the model's own space, so it has to be turned with the body before it is
// added to the position.
void ZObjBody::CellPoint(float* out) const {
    float c[3];
    Rotate(orientation, centre, c);
    for (int k = 0; k < 3; ++k)
        out[k] = physical[k] + c[k];
}

void ZObjBody::FileAtCentre() {
    // The cell is where the model's centre is: a figure's feet stand on the floor's plane,
    // which may already count as solid.
    float at[3];
    CellPoint(at);
    SetPosition(at);
}

// Places the body at once, without a sweep, so nothing can stop it on the way. The displayed
// position is set with the physical one, otherwise stair smoothing would make the body climb
// slowly to its new place.
void ZObjBody::SetBodyPosition(const float* p) {
    for (int k = 0; k < 3; ++k)
        physical[k] = displayed[k] = p[k];
    dirty |= kDirtyLight | kDirtyBounds | kDirtyRegions;
    std::copy(physical, physical + 3, lastCell);
    FileAtCentre();
    Pose(false);
}

void ZObjBody::SetOrientation(const float* rows9) {
    std::copy(rows9, rows9 + 9, orientation);
    // The spheres' rotated offsets are stale until the next Update turns them; a sweep before that
    // still uses the old ones.
    dirty |= kDirtySpheres;
}

void ZObjBody::AddYaw(float units) {
    if (!std::isfinite(units))
        return;
    // Turns add up until the next Update, which tries them as one; the update flag wakes a body
    // that had gone to sleep.
    pendingYaw += units;
    dirty |= kDirtyYaw;
    SetFlags(kFlagUpdate, 1);
}

void ZObjBody::SetGravity(bool on) {
    gravity = on;
    if (on)
        SetFlags(kFlagUpdate, 1);
}

void ZObjBody::Show(bool on) {
    // Clearing a bit needs the whole flag word handed over with 0; the calls that pass 1 only add
    // bits.
    SetFlags(on ? (flags | kFlagDrawMain) : (flags & ~kFlagDrawMain), 0);
}

// Returns the new sphere's index, or -1 when the list is full or the radius is negative, NaN or
// infinite.
int32_t ZObjBody::AddSphere(const float* offset, float radius) {
    if (SphereCount() >= kMaxSpheres || !(radius >= 0) || !std::isfinite(radius))
        return -1;
    Sphere s{};
    std::copy(offset, offset + 3, s.offset);
    std::copy(offset, offset + 3, s.rotated);
    s.radius = radius;
    spheres.push_back(s);
    dirty |= kDirtySpheres;
    return SphereCount() - 1;
}

bool ZObjBody::RemoveSphere(int32_t index) {
    if (index < 0 || index >= SphereCount())
        return false;
    // Spheres behind the removed one move down by one index.
    spheres.erase(spheres.begin() + index);
    dirty |= kDirtySpheres;
    return true;
}

// Gives all spheres one radius and puts them on the vertical axis, so a turn about that axis does
// not move them and cannot push them into a wall. The radius j is the farthest horizontal reach. A
// sphere at (1, 3, 0) with radius 2 spans x -1..3 and y 1..5: j is 3 and its centre moves to
// height 4, so that its bottom stays at 1.
void ZObjBody::NormaliseSpheres() {
    if (spheres.empty())
        return;
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (const Sphere& s : spheres)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], s.offset[k] - s.radius);
            hi[k] = std::max(hi[k], s.offset[k] + s.radius);
        }
    const float j =
        std::max({std::fabs(lo[0]), std::fabs(hi[0]), std::fabs(lo[2]), std::fabs(hi[2])});
    // The box keeps the original height range but gets a square footprint, so it fits at any
    // heading.
    localBox[0] = localBox[2] = -j;
    localBox[3] = localBox[5] = j;
    localBox[1] = lo[1];
    localBox[4] = hi[1];
    for (Sphere& s : spheres) {
        s.offset[0] = s.offset[2] = 0.0f;
        // Where the stack is lower than two radii the limits cross; the lower one wins, which
        // keeps the spheres from reaching below the box.
        s.offset[1] = std::min(std::max(s.offset[1], lo[1] + j), std::max(lo[1] + j, hi[1] - j));
        s.radius = j;
        std::copy(s.offset, s.offset + 3, s.rotated);
    }
    dirty |= kDirtySpheres;
}

bool ZObjBody::AddBoundBox(const char* node) {
    if (!model || !node || !model->FindNode(node) || BoundBoxCount() >= kMaxBoundBoxes)
        return false;
    NodeBox b{};
    ZCopyText(b.node, sizeof b.node, node);
    bounds.push_back(b);
    dirty |= kDirtyBounds;
    // Becoming traced changes what the world must file, so the flag has to be set before Refile,
    // which returns early without a filed flag.
    SetFlags(kFlagTraced, 1);
    Refile();
    RefreshNodeBoxes(bounds);
    return true;
}

// Makes a node pointable and names the script behind it. A second call for the same node replaces
// the stem. With no stem, or the word "null", the region still answers to the pointer but runs
// nothing.
bool ZObjBody::AddScriptRegion(const char* node, const char* stem) {
    if (!model || !node || !model->FindNode(node))
        return false;
    NodeBox* target = nullptr;
    for (NodeBox& r : regions)
        if (std::strcmp(r.node, node) == 0)
            target = &r;
    if (!target) {
        regions.push_back(NodeBox{});
        // The pointer is taken after push_back, since growing the vector may move its elements.
        target = &regions.back();
        ZCopyText(target->node, sizeof target->node, node);
    }
    ZCopyText(target->stem, sizeof target->stem,
              stem && std::strcmp(stem, "null") != 0 ? stem : "");
    SetFlags(kFlagSightBlocker, 1);
    Refile();
    dirty |= kDirtyRegions;
    RefreshNodeBoxes(regions);
    return true;
}

void ZObjBody::RefreshNodeBoxes(std::vector<NodeBox>& list) {
    if (!model)
        return;
    for (NodeBox& b : list) {
        float f[12];
        // A node the model cannot find keeps its last box and frame.
        if (!model->GetNodeBox(b.node, b.box, f))
            continue;
        std::copy(f, f + 12, b.frame);
    }
}

// Refreshes the boxes only when something has moved since, then returns the first region, in order
// of adding, that holds the point. The pointer leads into the vector and is good until regions are
// added.
const ZObjBody::NodeBox* ZObjBody::RegionAt(const float* point) {
    if (dirty & kDirtyRegions) {
        RefreshNodeBoxes(regions);
        dirty &= static_cast<uint8_t>(~kDirtyRegions);
    }
    for (const NodeBox& r : regions) {
        float local[3];
        ZBoxLocalPoint(r.frame, point, local);
        bool inside = true;
        for (int k = 0; k < 3 && inside; ++k)
            inside = local[k] >= r.box[k] - kRegionTolerance &&
                     local[k] <= r.box[3 + k] + kRegionTolerance;
        if (inside)
            return &r;
    }
    return nullptr;
}

void ZObjBody::Pose(bool evaluate) {
    // The model is placed at the displayed position, so boxes and bones read from it follow what
    // is seen, not the physical position.
    std::copy(orientation, orientation + 9, frame);
    std::copy(displayed, displayed + 3, frame + 9);
    if (!model)
        return;
    model->SetTransform(evaluate ? motion.Pose() : motion.Pose(), frame);
    model->UpdateFrames(nullptr);
}

// Kind 1 is the body itself at its centre, 2 and 5 the head node, 3 the hand node; any other kind,
// or a missing node, gives null. The result stands in one buffer per thread that the next call on
// any body overwrites, so copy it before asking again.
float* ZObjBody::GetTransform(int32_t kind) {
    static thread_local float out[12];
    if (!model)
        return nullptr;
    if (kind == 1) {
        std::copy(orientation, orientation + 9, out);
        float c[3];
        Rotate(orientation, centre, c);
        for (int k = 0; k < 3; ++k)
            out[9 + k] = displayed[k] + c[k];
        return out;
    }
    const char* node = (kind == 2 || kind == 5) ? "head" : kind == 3 ? "hand" : nullptr;
    float box[6], f[12];
    if (!node || !model->GetNodeBox(node, box, f))
        return nullptr;
    std::copy(f, f + 12, out);
    const float mid[3] = {0.5f * (box[0] + box[3]), 0.5f * (box[1] + box[4]),
                          0.5f * (box[2] + box[5])};
    // The node's own origin is replaced by the middle of its box, which is where things held or
    // breathed out belong.
    ZCarryPoint(f, mid, out + 9);
    return out;
}

float* ZObjBody::GetForwardAxis(float* out) {
    std::copy(orientation + 6, orientation + 9, out);
    return out;
}

// Starts a motion unless the running one may not be interrupted. A request for the motion already
// running is dropped as well, so repeating the same order each frame does not restart it; once its
// end is reached it may start over.
void ZObjBody::PlayMotion(const char* word, int32_t loop) {
    if (!word)
        return;
    if (std::strcmp(word, kWalkInPlace) == 0)
        word = kStand;
    if (motion.HasMotion()) {
        if (!motion.acceptInterruption && !motion.Reached())
            return;
        if (ZEqualsNoCase(word, motion.Name()) && !motion.Reached())
            return;
    }
    // Puts the word where scripts can read it, as a variable of this object.
    ZScriptValue v;
    v.SetString(word);
    SetVariable("MotionName", v);
    SetFlags(kFlagUpdate, 1);
    motion.Play(word, loop != 0);
    lastEventTime = motion.Time();
}

void ZObjBody::AddMove(const float* d) {
    if (!std::isfinite(d[0]) || !std::isfinite(d[1]) || !std::isfinite(d[2]))
        return;
    // Moves add up and are swept together in the next Update, so the order in which gravity and
    // other callers add them does not matter.
    for (int k = 0; k < 3; ++k)
        pendingMove[k] += d[k];
    dirty |= kDirtyMove;
}

void ZObjBody::AdvanceMotion(float dt) {
    if (!model)
        return;
    const float before = motion.Time();
    const char* nameBefore = motion.Name();
    char was[64];
    // Advance may write a new name into the very buffer Name() points to, so the old one is copied
    // to be compared afterwards.
    ZCopyText(was, sizeof was, nameBefore);
    motion.Advance(dt * motionSpeed);
    const float after = motion.Time();
    // When the motion changed or its time went back, the two times do not span one stretch of the
    // same motion, and no events are looked up for that step.
    if (std::strcmp(was, motion.Name()) == 0 && after >= before)
        ProcessEvents(before, after);
    if (motion.Changed())
        dirty |= kDirtyMotion;
}

void ZObjBody::ProcessEvents(float from, float to) {
    int32_t first = 0, last = -1;
    // Times become whole event frames: from 0.50 to 0.56 seconds is 15 to 16.
    const int32_t a = static_cast<int32_t>(std::floor(from * kEventRate));
    const int32_t b = static_cast<int32_t>(std::floor(to * kEventRate));
    if (b < a || !model->GetEventRange(a, b, first, last))
        return;
    for (int32_t i = first; i <= last; ++i) {
        const int32_t value = model->GetEventValue(i);
        // Value 1 opens the stretch in which attack boxes strike and any other positive value
        // closes it; zero or less leaves it as it is.
        if (value > 0)
            attacking = value == 1;
        const char* text = model->GetEventText(i);
        // One event text may hold several msg( entries, and each is carried out in turn.
        for (const char* m = text ? std::strstr(text, "msg(") : nullptr; m;
             m = std::strstr(m + 1, "msg(")) {
            const char* tag = m + 4;
            auto starts = [&](const char* t) { return std::strncmp(tag, t, std::strlen(t)) == 0; };
            // The rest runs to the closing bracket (which the reader made a NUL) or the next entry.
            auto rest = [&](size_t skip, char* out, size_t cap) {
                const char* r = tag + skip;
                const char* stop = std::strstr(r, "msg(");
                size_t n = stop ? static_cast<size_t>(stop - r) : std::strlen(r);
                const char* close = static_cast<const char*>(std::memchr(r, ')', n));
                if (close)
                    n = static_cast<size_t>(close - r);
                ZCopyText(out, cap, r, n);
            };
            char arg[128];
            if (starts("sfx,")) {
                rest(4, arg, sizeof arg);
                char line[192];
                std::snprintf(line, sizeof line, "%f %f %f data/sound/%s", physical[0], physical[1],
                              physical[2], arg);
                SendSound("연주3d", line);
            } else if (starts("faceani,")) {
                rest(8, arg, sizeof arg);
                model->PlayFaceAnim(arg);
            } else if (starts("showbone,")) {
                rest(9, arg, sizeof arg);
                model->ShowBone(arg);
            } else if (starts("hidebone,")) {
                rest(9, arg, sizeof arg);
                model->HideBone(arg);
            } else if (starts("floor,")) {
                rest(6, arg, sizeof arg);
                char shoe[32] = {};
                int32_t running = 0, left = 0;
                char* end = nullptr;
                // The argument is a shoe word and two numbers, running and left; each parse goes
                // on where the one before stopped.
                const char* p = NextWord(arg, shoe);
                running = static_cast<int32_t>(std::strtol(p, &end, 10));
                left = static_cast<int32_t>(std::strtol(end, nullptr, 10));
                PlayFootstep(shoe, running, left, 1);
            }
        }
    }
}

// Adds to the fall speed and tests the first sphere against what lies below. The sweep here only
// decides; the fall itself is queued with AddMove and made by the slide later in the same Update.
void ZObjBody::ApplyGravity(float dt) {
    if (spheres.empty())
        return;
    fallSpeed += kGravity * dt;
    const float drop = -0.5f * fallSpeed * dt;
    const float move[3] = {0.0f, drop, 0.0f};
    const float f = SweepSphere(spheres[0], physical, move, nullptr, nullptr);
    if (f < 1.0f) {
        fallSpeed = 0.0f;
        inAir = false;
    } else {
        // A fall has to build up some speed before it counts as being in the air, so a short drop
        // does not switch the state.
        inAir = fallSpeed > 31.36f;
    }
    // Within a skin of the floor no move is queued, so a body at rest is not marked as moving at
    // every update.
    if (f > 0.0f && f * drop < -kSkin)
        AddMove(move);
}

// Returns the fraction of move the sphere can make while staying a skin off what it hits, or 1
// when the way is clear, in which case plane and hit are left unwritten.
float ZObjBody::SweepSphere(const Sphere& s, const float* position, const float* move,
                            ZHitPlane* plane, ZObjBase** hit) {
    if (!world)
        return 1.0f;
    float start[3];
    for (int k = 0; k < 3; ++k)
        start[k] = position[k] + s.rotated[k];
    // The sweep reaches one skin further, so that a move never ends right on a surface: a
    // later move starting on it could pass through.
    const float length = std::sqrt(Dot(move, move));
    if (!(length > 0.0f))
        return 1.0f;
    const float grow = (length + kSkin) / length;
    const float longer[3] = {move[0] * grow, move[1] * grow, move[2] * grow};
    ZHitPlane p{};
    ZObjBase* h = this;
    const float g = world->Trace(start, longer, &p, &h, s.radius, this);
    if (g >= 1.0f)
        return 1.0f;
    if (plane)
        *plane = p;
    if (hit)
        *hit = h;
    // Takes the extra skin off again. For a move of 10 and, say, a skin of 0.1, a hit at 0.5 lies
    // 5.05 along and gives 4.95 / 10 = 0.495. The cap keeps a hit from rounding up to 1, which
    // callers read as clear.
    return std::min(0.9999f, std::max(0.0f, (g * (length + kSkin) - kSkin) / length));
}

float ZObjBody::TraceSpheres(const float* position, const float* move, ZHitPlane* plane,
                             ZObjBase** hit) {
    float fraction = 1.0f;
    // Multiplying keeps the result at or below the shortest sweep: 0.5 and 0.8 give 0.4. The plane
    // and object are those of the last sphere that was stopped.
    for (const Sphere& s : spheres)
        fraction *= SweepSphere(s, position, move, plane, hit);
    return std::max(0.0f, std::min(1.0f, fraction));
}

// Writes to made how far the body gets from start: the clear part, then a step up or a slide along
// what stopped it. Each slide goes one depth further, up to kSlideDepth. A depth of -1 marks the
// settling move, which may neither step nor slide.
void ZObjBody::SlideMove(const float* start, const float* move, int32_t depth, float* made) {
    made[0] = made[1] = made[2] = 0.0f;
    if (depth >= kSlideDepth)
        return;
    ZHitPlane plane{{0, 1, 0}, 0};
    const float f = TraceSpheres(start, move, &plane, nullptr);
    if (f >= 1.0f) {
        std::copy(move, move + 3, made);
        return;
    }
    // Tries the same move from a step higher. It is taken only if the body could rise at all and
    // then gets further than on the level.
    if (stepUp && depth >= 0) {
        const float up[3] = {0.0f, kStepHeight, 0.0f};
        const float fu = TraceSpheres(start, up, nullptr, nullptr);
        const float raised[3] = {start[0], start[1] + fu * kStepHeight, start[2]};
        const float fr = TraceSpheres(raised, move, nullptr, nullptr);
        if (fu > 0.0f && fr > f) {
            float across[3];
            SlideMove(raised, move, depth, across);
            const float over[3] = {raised[0] + across[0], raised[1] + across[1],
                                   raised[2] + across[2]};
            // Comes down by exactly the height it was raised, so over a gap it ends at its old
            // level and on a stair it stops on the tread.
            const float down[3] = {0.0f, -fu * kStepHeight, 0.0f};
            float settle[3];
            SlideMove(over, down, -1, settle);
            for (int k = 0; k < 3; ++k)
                made[k] = up[k] * fu + across[k] + settle[k];
            return;
        }
    }
    float n[3] = {plane.normal[0], plane.normal[1], plane.normal[2]};
    NormalizeVector(n);
    const float d = Dot(n, move);
    // Leaves a skin between body and surface. The sign follows the normal, so the push is against
    // the direction of travel whichever way the plane faces.
    const float backOff = d > 0 ? -kSkin : kSkin;
    for (int k = 0; k < 3; ++k)
        made[k] = f * move[k] + backOff * n[k];
    if (d != 0.0f && depth >= 0) {
        float rest[3];
        // What is left of the move loses its part along the normal. A move of (4, 0, -2) stopped
        // halfway by a wall with normal (0, 0, 1) has (2, 0, -1) left and slides on by (2, 0, 0).
        for (int k = 0; k < 3; ++k)
            rest[k] = (1.0f - f) * move[k];
        const float dn = Dot(rest, n);
        for (int k = 0; k < 3; ++k)
            rest[k] -= dn * n[k];
        const float reached[3] = {start[0] + made[0], start[1] + made[1], start[2] + made[2]};
        float more[3];
        SlideMove(reached, rest, depth + 1, more);
        for (int k = 0; k < 3; ++k)
            made[k] += more[k];
    }
}

void ZObjBody::RotateSpheres() {
    for (Sphere& s : spheres)
        Rotate(orientation, s.offset, s.rotated);
}

void ZObjBody::Update(float dt) {
    // The negated comparison also refuses NaN, which would otherwise stay in the clock and the
    // fall speed for good.
    if (!(dt >= 0.0f) || !std::isfinite(dt))
        return;
    clock += dt;
    // Comes before the move below, so moves queued here or by gravity still take effect in this
    // update.
    PreUpdate(dt);
    if (gravity)
        ApplyGravity(dt);
    AdvanceMotion(dt);
    // Stair smoothing: the shown height climbs after the physical one.
    const float gap = physical[1] - displayed[1];
    if (stairSmoothing && gap > 0.0f) {
        // The climb gets faster the further the shown height lags: a gap of 1 rises at 3.2 units
        // per second, a gap of 4 (n = 2) at 28.8. The limit to gap stops it from overshooting.
        const float n = std::floor(gap / 1.6f);
        displayed[1] += std::min(gap, 2.0f * 1.6f * (n + 1) * (n + 1) * dt);
        displayed[0] = physical[0];
        displayed[2] = physical[2];
    } else {
        std::copy(physical, physical + 3, displayed);
    }
    if (attachPoint) {
        ZObjBase* parent = Parent();
        const float* f = parent ? parent->GetTransform(attachPoint) : nullptr;
        // A parent that has left the world lets the body go. One that has no such transform at the
        // moment leaves it where it is, still attached.
        if (!parent) {
            Detach();
        } else if (f) {
            std::copy(f, f + 9, orientation);
            float p[3];
            ZCarryPoint(f, attachOffset, p);
            std::copy(p, p + 3, physical);
            std::copy(p, p + 3, displayed);
            // The parent alone decides where an attached body is, so moves and turns queued
            // meanwhile are dropped rather than saved up for the release.
            dirty &= static_cast<uint8_t>(~(kDirtyMove | kDirtyYaw));
            pendingMove[0] = pendingMove[1] = pendingMove[2] = pendingYaw = 0.0f;
            dirty |= kDirtyLight;
            FileAtCentre();
        }
    }
    // Holds the body in place but lets it turn.
    if (frozen) {
        dirty &= static_cast<uint8_t>(~kDirtyMove);
        pendingMove[0] = pendingMove[1] = pendingMove[2] = 0.0f;
    }
    const uint8_t active = kDirtyMove | kDirtyYaw | kDirtyMotion | kDirtySpheres;
    // With none of these bits set there is nothing to sweep or turn, and the body may put itself
    // to sleep instead.
    if (dirty & active) {
        if (dirty & kDirtyYaw) {
            float turned[12];
            std::copy(orientation, orientation + 12, turned);
            turned[9] = turned[10] = turned[11] = 0.0f;
            RotateFrame(turned, pendingYaw, 1);
            bool blocked = false;
            // Each sphere is swept from its old offset to its turned one. A single contact cancels
            // the whole turn, which is then forgotten, not tried again.
            for (const Sphere& s : spheres) {
                float after[3], start[3], move[3];
                Rotate(turned, s.offset, after);
                for (int k = 0; k < 3; ++k) {
                    start[k] = physical[k] + s.rotated[k];
                    move[k] = after[k] - s.rotated[k];
                }
                if (world && Dot(move, move) > 0) {
                    ZHitPlane p{};
                    ZObjBase* h = this;
                    if (world->Trace(start, move, &p, &h, s.radius, this) < 1.0f)
                        blocked = true;
                }
            }
            if (!blocked)
                std::copy(turned, turned + 9, orientation);
            pendingYaw = 0.0f;
        }
        if (dirty & kDirtyMove) {
            // Without spheres or a world there is nothing to sweep, and the move is made in full.
            float made[3] = {pendingMove[0], pendingMove[1], pendingMove[2]};
            if (!spheres.empty() && world)
                SlideMove(physical, pendingMove, 0, made);
            for (int k = 0; k < 3; ++k) {
                physical[k] += made[k];
                pendingMove[k] = 0.0f;
            }
            // Smoothing works upwards only: on the way down the shown height drops with the body
            // at once.
            if (stairSmoothing && made[1] <= 0.0f)
                displayed[1] = std::min(displayed[1], physical[1]);
            if (!stairSmoothing || physical[1] <= displayed[1])
                std::copy(physical, physical + 3, displayed);
            else
                displayed[0] = physical[0], displayed[2] = physical[2];
            // Compared with the place of the last filing, not of the last update, so very small
            // steps add up until the body is filed again.
            bool moved = false;
            for (int k = 0; k < 3; ++k)
                moved = moved || std::fabs(physical[k] - lastCell[k]) >= kMoveEpsilon;
            if (moved) {
                std::copy(physical, physical + 3, lastCell);
                FileAtCentre();
            }
        }
        // Has to follow the turn, because the next sweep starts from these offsets.
        RotateSpheres();
        dirty &= static_cast<uint8_t>(~active);
        dirty |= kDirtyLight | kDirtyBounds | kDirtyRegions;
    } else if (autoSleep && !attachPoint && !gravity && motion.AtEnd() && flares.empty() &&
               !(breath && !breath->Puffs().empty())) {
        // Flares and breath keep the body's clock running: they fade with it.
        SetFlags(flags & ~kFlagUpdate, 0);
    }
    // Everything below reads boxes and bones from the model, so it must first stand at the new
    // place and pose.
    Pose(true);
    if (dirty & kDirtyBounds) {
        RefreshNodeBoxes(bounds);
        dirty &= static_cast<uint8_t>(~kDirtyBounds);
    }
    for (AttackBox& a : attackBoxes) {
        // The strike is swept along the path the bone took since the last update, so a fast swing
        // cannot skip over a target.
        std::copy(a.current, a.current + 3, a.previous);
        if (model)
            model->GetBonePosition(a.bone, a.current);
        // The first two updates only collect positions; before that the previous end is still the
        // zero it was created with.
        if (a.frames < 2) {
            ++a.frames;
            continue;
        }
        if (!attacking || !world)
            continue;
        const float move[3] = {a.current[0] - a.previous[0], a.current[1] - a.previous[1],
                               a.current[2] - a.previous[2]};
        ZHitPlane p{};
        // Starts as this body, so a hit that names no other object sends no message.
        ZObjBase* hit = this;
        if (world->Trace(a.previous, move, &p, &hit, 0.0f, this) < 1.0f && hit && hit != this) {
            char id[16];
            std::snprintf(id, sizeof id, "%u", ObjectId());
            hit->Message("공격", id);
        }
    }
    AfterUpdate(dt);
}

void ZObjBody::Draw(ZView* view) {
    if (fadeDirection != 0.0f) {
        if (clock < fadeEnd) {
            // With 0.25 seconds left, a fade in stands at 0.75 and a fade out at 0.25. The sum
            // relies on the fade lasting exactly one second.
            alpha = (fadeDirection > 0 ? 1.0f : 0.0f) - fadeDirection * (fadeEnd - clock);
        } else {
            alpha = fadeDirection > 0 ? 1.0f : 0.0f;
            fadeDirection = 0.0f;
        }
    }
    // A body without a model still shows its flares, shadow and breath.
    DrawEffects(view);
    if (!model || alpha <= 0.0f)
        return;
    // The index advances only when nothing is erased, since erasing moves the next fade into the
    // same slot.
    for (size_t i = 0; i < fades.size();) {
        MeshFade& f = fades[i];
        const bool over = clock >= f.end;
        // Runs in a straight line from one opacity to the other and ends on the exact target; the
        // lower bound on the duration avoids dividing by zero.
        const float a = over ? f.to
                             : f.from + (1.0f - (f.end - clock) / std::max(f.duration, 1e-6f)) *
                                            (f.to - f.from);
        model->SetOpacity(f.mesh, static_cast<int32_t>(std::clamp(a, 0.0f, 1.0f) * 255));
        if (over)
            fades.erase(fades.begin() + static_cast<long>(i));
        else
            ++i;
    }
    DrawModel(view);
}

void ZObjBody::DrawModel(ZView* view) {
    if (!model || !view)
        return;
    // Posed again at the draw, so that an orientation set since the last update is already seen.
    Pose(true);
    model->SetOpacityAll(static_cast<int32_t>(std::clamp(alpha, 0.0f, 1.0f) * 255));
    model->Render(view, 1);
}

void ZObjBody::PlayFootstep(const char* shoe, int32_t running, int32_t left, int32_t positional) {
    // Outside the map there is no area and so no floor material to name.
    if (Area() < 0 || !world)
        return;
    const char* floor = ZFloorWord(world->AreaMaterial(Area()));
    const char* gait = running ? "달" : "걷";
    const char foot = left ? 'L' : 'R';
    char line[192];
    if (positional) {
        // Left and right feet sound on opposite sides of the body; the side row is normalised so
        // that a scaled body does not spread them.
        const float side = left ? -kFootOffset : kFootOffset;
        float s[3] = {orientation[0], orientation[1], orientation[2]};
        NormalizeVector(s);
        std::snprintf(line, sizeof line, "%f %f %f data/sound/walk/%s_%s%s_%s%c.wav",
                      displayed[0] + side * s[0], displayed[1] + side * s[1],
                      displayed[2] + side * s[2], floor, "남", shoe ? shoe : "", gait, foot);
        SendSound("연주3d", line);
    } else {
        std::snprintf(line, sizeof line, "data/sound/walk/%s_%s_%s%c.wav", floor, shoe ? shoe : "",
                      gait, foot);
        SendSound("연주", line);
    }
}

void ZObjBody::SendSound(const char* verb, const char* args) {
    if (world)
        world->SendMessage(kSoundManager, verb, args);
}

// Sweeps against the body as others meet it: the upright box made from the spheres when useBox is
// set, otherwise the bound boxes of the nodes. With no hit, hitObject and plane stay as the caller
// set them.
float ZObjBody::Trace(const float* start, const float* move, ZHitPlane* plane, ZObjBase** hitObject,
                      float radius) {
    float fraction = 1.0f;
    float normal[3] = {0, 1, 0};
    if (useBox) {
        const float frameAt[12] = {1, 0, 0, 0,           1,           0,
                                   0, 0, 1, physical[0], physical[1], physical[2]};
        fraction = ZSweepBox(frameAt, localBox, start, move, radius, normal);
    } else {
        // A trace may come between a move and the next Update, so stale boxes are refreshed here
        // on demand.
        if (dirty & kDirtyBounds) {
            RefreshNodeBoxes(bounds);
            dirty &= static_cast<uint8_t>(~kDirtyBounds);
        }
        for (const NodeBox& b : bounds) {
            float n[3];
            const float f = ZSweepBox(b.frame, b.box, start, move, radius, n);
            if (f < 1.0f) {
                std::copy(n, n + 3, normal);
                // The product is never beyond the nearest box hit; the normal kept is that of the
                // last one.
                fraction *= f;
            }
        }
    }
    if (fraction < 1.0f) {
        if (hitObject)
            *hitObject = this;
        if (plane) {
            std::copy(normal, normal + 3, plane->normal);
            const float at[3] = {start[0] + fraction * move[0], start[1] + fraction * move[1],
                                 start[2] + fraction * move[2]};
            // The distance is the contact point measured along the normal, so the plane passes
            // through that point.
            plane->distance = Dot(normal, at);
        }
    }
    return fraction;
}

// How far a thin line gets before it meets a script region, or 1 when none is in the way. Unlike
// Trace it takes the nearest hit and reports no plane.
float ZObjBody::LineTest(const float* from, const float* vector) {
    if (dirty & kDirtyRegions) {
        RefreshNodeBoxes(regions);
        dirty &= static_cast<uint8_t>(~kDirtyRegions);
    }
    float fraction = 1.0f;
    for (const NodeBox& r : regions) {
        float n[3];
        fraction = std::min(fraction, ZSweepBox(r.frame, r.box, from, vector, 0.0f, n));
    }
    return fraction;
}

void ZObjBody::AttachTo(uint32_t id, int32_t point) {
    ZObjBase* parent = world ? world->FindById(id) : nullptr;
    // Point 0 is refused because a zero attachPoint is what marks a free body.
    if (!parent || parent == this || point == 0)
        return;
    // Letting go first restores the traced flag that the earlier attachment cleared; otherwise
    // wasTraced below would record the body as untraced for good.
    if (attachPoint)
        Detach();
    parentId = id;
    attachPoint = point;
    std::copy(centre, centre + 3, attachOffset);
    const ZModelNode* hold = model ? model->FindNode("hold") : nullptr;
    if (hold) {
        // The hold node's frame in the model's own space, before any placement.
        float box[6], f[12], inverse[12];
        const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
        // Measured at the identity frame, since the offset must not depend on where the body
        // happens to stand.
        model->SetTransform(motion.Pose(), identity);
        model->UpdateFrames(nullptr);
        model->GetNodeBox("hold", box, f);
        const float mid[3] = {0.5f * (box[0] + box[3]), 0.5f * (box[1] + box[4]),
                              0.5f * (box[2] + box[5])};
        ZCarryPoint(f, mid, f + 9);
        ZInvertFrame(f, inverse);
        // The inverse frame's translation takes the hold point to the parent's point: an unturned
        // hold at (0, 2, 0) gives (0, -2, 0). Without a hold node the centre stays as the offset.
        std::copy(inverse + 9, inverse + 12, attachOffset);
        Pose(false);
        char text[48];
        std::snprintf(text, sizeof text, "%f %u", hold->radius, ObjectId());
        parent->Message("브러시스피어추가", text);
    }
    wasTraced = (flags & kFlagTraced) != 0;
    // A carried body must update even when unseen, to follow its parent, and is no longer traced,
    // so it does not get in its bearer's way.
    SetFlags((flags | kFlagDrawUnculled | kFlagUpdate) & ~(kFlagUpdateWhenVisible | kFlagTraced),
             0);
}

void ZObjBody::Detach() {
    parentId = 0;
    attachPoint = 0;
    // The body stays where its parent last put it; the orientation came from the parent, so
    // spheres and boxes have to be rebuilt.
    dirty |= kDirtyLight | kDirtyBounds | kDirtyRegions | kDirtySpheres;
    int32_t f = (flags | kFlagUpdate) & ~kFlagDrawUnculled;
    if (wasTraced)
        f |= kFlagTraced;
    wasTraced = false;
    SetFlags(f, 0);
}

ZObjBase* ZObjBody::Parent() const {
    // Looked up by id each time rather than kept as a pointer, so a parent that was removed gives
    // null instead of a dangling address.
    return parentId && world ? world->FindById(parentId) : nullptr;
}

ZScriptParser* ZObjBody::Parser() const {
    return world ? dynamic_cast<ZScriptParser*>(world->FindObject("ScriptParser")) : nullptr;
}

// Runs a script function for this body. True means that it was handed to the parser, not that it
// achieved anything. The result is emptied first and filled only if the script returned a string.
bool ZObjBody::RunScript(const char* function, char* result, size_t capacity) {
    if (result && capacity)
        result[0] = 0;
    ZScriptParser* parser = Parser();
    if (!parser || !function || !function[0])
        return false;
    parser->RunScriptFunction(function, this);
    const ZScriptValue& r = parser->Result();
    if (result && capacity && r.kind == ZScriptValue::String && r.text)
        ZCopyText(result, capacity, r.text);
    return true;
}

// Carries out a verb sent by a script, a save or another object. Missing arguments are read as
// empty text, bad ones leave the verb without effect, and the return value is 0 in every case.
int32_t ZObjBody::Message(const char* verb, const char* args) {
    if (!verb)
        return 0;
    if (!args)
        args = "";
    auto is = [verb](const char* v) { return std::strcmp(verb, v) == 0; };
    char word[kNameBytes] = {};
    const char* rest = NextWord(args, word);
    if (is("turn")) {
        // Any word but "켜기" fades the body out.
        fadeDirection = std::strcmp(word, "켜기") == 0 ? 1.0f : -1.0f;
        fadeEnd = clock + kFadeTime;
    } else if (is("지시")) {
        float p[3];
        if (!ReadFloats(args, p, 3))
            return 0;
        // The item name comes after the three numbers, so three words are skipped to reach it.
        const char* after = args;
        for (int i = 0; i < 3; ++i) {
            char skip[32];
            after = NextWord(after, skip);
        }
        char item[32] = {};
        NextWord(after, item);
        const NodeBox* region = RegionAt(p);
        if (!region)
            return 0;
        // Kept as an index, since a pointer would not survive new regions being added.
        const int32_t index = static_cast<int32_t>(region - regions.data());
        // Pointing at the same region with the same item does not run the script again; the text
        // it gave the first time goes to the player.
        if (index == pointedRegion && std::strcmp(item, pointedItem) == 0) {
            if (pickText[0] && world)
                if (ZObjBase* player = world->FindObject("유저"))
                    player->Message("커서", pickText);
            return 0;
        }
        pointedRegion = index;
        ZCopyText(pointedItem, sizeof pointedItem, item);
        pickText[0] = 0;
        // The function is the stem with ".pick" added; the 8 bytes beyond kNameBytes leave room
        // for this and for ".click".
        if (region->stem[0]) {
            char function[kNameBytes + 8];
            ZCopyText(function, kNameBytes, region->stem);
            std::strcat(function, ".pick");
            RunScript(function, pickText, sizeof pickText);
        }
    } else if (is("선택")) {
        if (pointedRegion >= 0 && pointedRegion < static_cast<int32_t>(regions.size()) &&
            regions[static_cast<size_t>(pointedRegion)].stem[0]) {
            char function[kNameBytes + 8];
            ZCopyText(function, kNameBytes, regions[static_cast<size_t>(pointedRegion)].stem);
            std::strcat(function, ".click");
            // Cleared before the script runs, so a selection that the script itself sends back to
            // this body finds nothing pointed at.
            pointedRegion = -1;
            RunScript(function);
        }
        pointedRegion = -1;
    } else if (is("attached")) {
        char* end = nullptr;
        const unsigned long id = std::strtoul(args, &end, 10);
        char pointWord[32] = {};
        NextWord(end ? end : "", pointWord);
        // Needs a number that was really read, is not 0 and fits in 32 bits; a larger one would be
        // cut down to some other object's id.
        if (end != args && id > 0 && id <= 0xFFFFFFFFul)
            AttachTo(static_cast<uint32_t>(id), BodyPartCode(pointWord));
    } else if (is("detached")) {
        Detach();
    } else if (is("애니메이션")) {
        if (std::strcmp(word, "*force") == 0) {
            char motionWord[kNameBytes] = {};
            NextWord(rest, motionWord);
            // The permission is lifted for this one order and then put back, so a motion closed to
            // interruption stays so for others.
            const bool saved = motion.acceptInterruption;
            motion.acceptInterruption = true;
            PlayMotion(motionWord, 1);
            motion.acceptInterruption = saved;
        } else {
            PlayMotion(word, 1);
        }
    } else if (is("스크립트설정")) {
        char stem[kNameBytes] = {};
        NextWord(rest, stem);
        AddScriptRegion(word, stem);
    } else if (is("스크립트실행")) {
        RunScript(word);
    } else if (is("위치")) {
        float p[3];
        if (ReadFloats(args, p, 3)) {
            SetBodyPosition(p);
            SetFlags(kFlagUpdate, 1);
        }
    } else if (is("회전")) {
        const long n = std::strtol(args, nullptr, 10);
        // The order counts in quarter steps of 16384 units; the limits keep the product within a
        // sensible range.
        if (n > -1000 && n < 1000)
            AddYaw(static_cast<float>(n) * 16384.0f);
    } else if (is("페이드")) {
        float v[3];
        if (!word[0] || !ReadFloats(rest, v, 3))
            return 0;
        MeshFade f{};
        ZCopyText(f.mesh, sizeof f.mesh, word);
        f.duration = v[0];
        f.end = clock + v[0];
        f.from = v[1];
        f.to = v[2];
        bool replaced = false;
        // A new fade takes the place of a running one for the same mesh, so that two do not set
        // its opacity against each other.
        for (MeshFade& e : fades)
            if (std::strcmp(e.mesh, f.mesh) == 0)
                e = f, replaced = true;
        if (!replaced)
            fades.push_back(f);
    } else if (is("어택박스설정")) {
        if (word[0] && static_cast<int32_t>(attackBoxes.size()) < kMaxAttackBoxes) {
            AttackBox a{};
            ZCopyText(a.bone, sizeof a.bone, word);
            attackBoxes.push_back(a);
        }
    } else if (is("본회전")) {
        char* end = nullptr;
        const float degrees = std::strtof(rest, &end);
        // The axis number is read from where the angle ended; a missing one reads as 0.
        const long axis = std::strtol(end, nullptr, 10);
        if (model && std::isfinite(degrees) && axis >= 0 && axis <= 2)
            model->RotateBone(word, degrees * kUnitsPerDegree, static_cast<int32_t>(axis), nullptr);
    } else if (is("이동제한")) {
        frozen = std::strcmp(word, "on") == 0;
    } else if (is("발광")) {
        char state[16] = {};
        NextWord(rest, state);
        if (model)
            model->SetGlow(word, std::strcmp(state, "on") == 0);
        dirty |= kDirtyLight;
    } else if (is("발광색")) {
        float c[3];
        if (model && ReadFloats(rest, c, 3)) {
            auto channel = [](float v) {
                return static_cast<uint32_t>(std::clamp(v, 0.0f, 255.0f));
            };
            // Each channel is held to 0..255 before packing, so it cannot spill into its
            // neighbour: 255, 128, 0 gives 0xFFFF8000.
            model->SetBoneColour(word, 0xFF000000u + channel(c[0]) * 65536u + channel(c[1]) * 256u +
                                           channel(c[2]));
        }
        dirty |= kDirtyLight;
    } else if (is("TurnGlow")) {
        char* end = nullptr;
        const long index = std::strtol(rest, &end, 10);
        // Without the check on end, a missing number would read as 0 and switch the first flare.
        if (end != rest && index >= 0 && index < FlareCount())
            TurnFlare(static_cast<int32_t>(index), std::strcmp(word, "on") == 0);
    } else if (is("입김")) {
        Breathe();
    } else if (is("디스플레이")) {
        Show(std::strcmp(word, "숨기기") != 0);
    } else if (is("비켜라")) {
        RunScript(openScript);
    } else if (is("캐쉬초기화")) {
        // Forgetting the pointed region makes the next "지시" run the pick script again, even for
        // the same region and item.
        pointedItem[0] = 0;
        pointedRegion = -1;
    }
    return 0;
}
