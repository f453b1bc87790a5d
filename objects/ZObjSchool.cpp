/*
 * Makes a ZWorldMap usable as the level object of a world: it loads the map with its floor table
 * and walk nodes, answers collision, path, area and light queries from it, and draws it. Dynamic
 * lights live in numbered slots; AddLight and RemoveLight only change a slot and set
 * lightsChanged, and a later Draw hands the lights to the map. The clock, a sum of update steps,
 * drives the thunder flash and the timing of the glows.
 */
#include "objects/ZObjSchool.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/ZFile.h"
#include "foundation/ZFileScan.h"
#include "map/ZWalkNodes.h"
#include "map/ZWorldMap.h"
#include "render/ZCurrentRenderer.h"
#include "render/ZRenderer.h"
#include "render/ZView.h"
#include "world/ZWorld.h"

namespace {

constexpr const char* kFloorTable = "data/misc/floor.txt";
constexpr int32_t kFloorEntries = 128;
constexpr size_t kFloorNameBytes = 64 * 1024;
constexpr float kGamma = 1.5f;
constexpr float kGlowDelay = 0.5f;
constexpr float kGlowCheckDelay = 0.8f;
const float kOrigin[3] = {0.0f, 0.0f, 0.0f};

} // namespace

ZObjSchool::ZObjSchool() = default;
ZObjSchool::~ZObjSchool() = default;

// Picks the hull number that Trace gives to the map: radius 0 gives -1, 4 gives 0, 6 gives 1, and
// everything above 8 shares hull 2.
int32_t ZObjSchool::HullForRadius(float radius) {
    if (radius <= 0)
        return -1;
    if (radius <= 4)
        return 0;
    if (radius <= 8)
        return 1;
    return 2;
}

// Returns null when no map is named or it cannot be loaded, so a level made here has its map.
ZObjBase* ZObjSchool::Create(const char* args) {
    char file[256] = {};
    if (!GetArg(args, "*map", "%s", file) || !file[0])
        return nullptr;
    auto* level = new ZObjSchool();
    if (!level->Load(file)) {
        delete level;
        return nullptr;
    }
    return level;
}

bool ZObjSchool::Load(const char* file) {
    ZRenderer* renderer = ZCurrentRenderer();
    if (renderer) {
        map.reset(renderer->LoadWorld(file));
    } else {
        // Without a render scene (tools, tests) the map loads without textures.
        map = std::make_unique<ZWorldMap>(nullptr);
        if (!map->LoadMap(file))
            map.reset();
    }
    if (!map)
        return false;
    // Nothing below can make the load fail; the floor table and walk nodes both need the map in
    // place.
    mapFile = file;
    SetFlags(kLevelFlags, 0);
    map->SetGamma(kGamma);
    map->SetSky("data/map/sky/");
    map->SetFlareImage("data/misc/~flare_bulb.bmp");
    ApplyFloorTable();
    LoadWalkNodes();
    for (LightSlot& s : lights)
        s = LightSlot{};
    // This mark lies half a second ahead of the clock, so a first glow drawing within that time
    // gets a step of 0.
    lastGlowDraw = clock + kGlowDelay;
    return true;
}

// Reads pairs of a name and a number until no name is found, 128 entries are taken or the names,
// each with its closing zero, would pass 64 KB. Without the file the map is given an empty table.
void ZObjSchool::ApplyFloorTable() {
    std::vector<std::string> names;
    std::vector<uint8_t> materials;
    std::unique_ptr<ZFile> f(ZOpenFile(kFloorTable, kFileReadBlock));
    size_t nameBytes = 0;
    while (f && int32_t(names.size()) < kFloorEntries) {
        // Emptied on each turn, so a scan that finds no further word ends the loop.
        char name[256] = {};
        int32_t material = 0;
        ZFileScan(f.get(), "%s %d", name, &material);
        size_t len = std::strlen(name);
        if (!len || nameBytes + len + 1 > kFloorNameBytes)
            break;
        nameBytes += len + 1;
        names.push_back(name);
        materials.push_back(uint8_t(material));
    }
    // Gathered only once names is complete: growing that vector moves its strings and would leave
    // earlier pointers dangling.
    std::vector<const char*> pointers;
    for (const std::string& n : names)
        pointers.push_back(n.c_str());
    map->ApplyFloorTable(pointers.data(), materials.data(), int32_t(names.size()));
}

void ZObjSchool::LoadWalkNodes() {
    // The RELOAD message comes here too, so the nodes of the previous read are dropped first.
    walkNodes.clear();
    ZReadWalkNodes(map->SideFilePath(".wnd").c_str(), walkNodes);
    // Each node is three floats, hence the division.
    map->SetWaypoints(walkNodes.data(), int32_t(walkNodes.size() / 3), 1);
}

const float* ZObjSchool::StartPosition() const {
    return map && map->HasStart() ? map->StartPosition() : kOrigin;
}

float ZObjSchool::StartAngle() const {
    return map ? map->StartAngle() : 0.0f;
}

void ZObjSchool::Save(ZSaveText& out, const char* name) {
    if (name)
        out.Format("Create ZObjSchool \"*map %s\" as %s\n", mapFile.c_str(), name);
    else
        out.Format("Create ZObjSchool \"*map %s\"\n", mapFile.c_str());
    // Switched groups are not part of the map file, so they are saved as messages that switch them
    // on again.
    for (const std::string& group : switchedOn)
        out.Format("Message %s \"켜기 %s\"\n", name ? name : "", group.c_str());
}

// Falls from 255 to 0 over the flash: one begun at clock 10 for 2 s gives 255 at 10, 127 at 11 and
// 0 from 12 on. The second test keeps a length of zero or less out of the division.
float ZObjSchool::ThunderLevel() const {
    if (clock >= flashEnd || flashEnd <= flashStart)
        return 0.0f;
    return std::floor((flashEnd - clock) / (flashEnd - flashStart) * 255.0f);
}

int32_t ZObjSchool::Message(const char* verb, const char* args) {
    if (!map || !verb)
        return 0;
    const char* a = args ? args : "";
    char word[64] = {};
    if (std::strcmp(verb, "켜기") == 0) {
        NextWord(a, word);
        if (!word[0])
            return 0;
        switchedOn.push_back(word);
        map->SetLightGroup(word, 1);
    } else if (std::strcmp(verb, "끄기") == 0) {
        NextWord(a, word);
        // Only a group switched on through this object can be switched off; another name leaves
        // the map as it is.
        auto it = std::find(switchedOn.begin(), switchedOn.end(), std::string(word));
        if (it == switchedOn.end())
            return 0;
        switchedOn.erase(it);
        map->SetLightGroup(word, 0);
    } else if (std::strcmp(verb, "BSPMODE") == 0) {
        map->SetDrawMode(std::atoi(a));
    } else if (std::strcmp(verb, "글로우검사") == 0) {
        NextWord(a, word);
        // Any word other than this one turns the check off.
        glowCheck = std::strcmp(word, "켜기") == 0;
    } else if (std::strcmp(verb, "글로우그리기") == 0) {
        // The number names a renderer: never trusted, the scene's own view draws instead.
        DrawGlows(world ? world->SceneView() : nullptr);
    } else if (std::strcmp(verb, "RELOAD") == 0) {
        LoadWalkNodes();
    } else if (std::strcmp(verb, "BSPCOM") == 0) {
        NextWord(a, word);
        if (std::strcmp(word, "WAYP") == 0)
            showWalkNodes = !showWalkNodes;
    } else if (std::strcmp(verb, "천둥") == 0) {
        // A new flash replaces a running one. Text without a number reads as 0 seconds, which
        // ThunderLevel answers with no flash.
        flashStart = clock;
        flashEnd = clock + float(std::atof(a));
    }
    return 0;
}

// Draw and a message both come here, so the step is the time since the last glow drawing,
// whichever caused it. An early return leaves the mark alone, and the next drawing gets the longer
// step.
void ZObjSchool::DrawGlows(ZView* view) {
    if (!map || !view || !view->device)
        return;
    map->DrawFlares(view, std::max(0.0f, clock - lastGlowDraw));
    lastGlowDraw = clock;
}

void ZObjSchool::Update(float dt) {
    clock += dt;
}

void ZObjSchool::Draw(ZView* view) {
    if (!map)
        return;
    if (lightsChanged) {
        // Lights in a part of the map not seen this frame wait for a frame that sees them.
        lightsChanged = false;
        // One light left waiting sets the flag again, so the next Draw goes through all the slots
        // anew, including those already handed over.
        for (const LightSlot& s : lights) {
            if (!s.inUse)
                continue;
            if (map->IsPointVisible(s.position))
                map->AddDynamicLight(s.position, uint32_t(s.value), s.value2);
            else
                lightsChanged = true;
        }
        map->UpdateDynamicLights();
    }
    // Set on each Draw, also with 0, which is what ends a flash on the map.
    map->SetThunder(int32_t(ThunderLevel()));
    map->Draw(view);
    // The glow visibility check is a trace per light: it runs every 0.8 s, and the first
    // frame that sees the level.
    if (view && glowCheck && (clock > nextGlowCheck || !glowChecked)) {
        // Done before the glows are drawn below, so they can use the fresh result.
        map->UpdateFlares(view->position);
        nextGlowCheck = clock + kGlowCheckDelay;
        glowChecked = true;
    }
    DrawGlows(view);
    if (showWalkNodes)
        map->DrawDebugPaths(view);
}

bool ZObjSchool::IsAreaVisible(int32_t area) {
    if (!map || area < 0 || size_t(area) >= map->Leaves().size())
        return false;
    // An area is judged by its centre alone, even if another part of it is in view.
    return map->IsPointVisible(map->Leaves()[size_t(area)].centre);
}

bool ZObjSchool::IsPointVisible(const float* point) {
    return map && map->IsPointVisible(point);
}

// Returns 1 when nothing is hit. A result of 0 still names this level as the object hit but leaves
// plane untouched, so the caller must not read a plane from it.
float ZObjSchool::Trace(const float* start, const float* move, ZHitPlane* plane,
                        ZObjBase** hitObject, float radius) {
    if (!map)
        return 1.0f;
    float hit[4];
    float f = map->TraceHull(start, move, HullForRadius(radius), hit);
    if (f < 1.0f) {
        if (plane && f > 0.0f) {
            std::copy(hit, hit + 3, plane->normal);
            plane->distance = hit[3];
        }
        if (hitObject)
            *hitObject = this;
    }
    return f;
}

float ZObjSchool::LineTest(const float* from, const float* vector) {
    return map ? map->TraceRay(from, vector) : 1.0f;
}

float* ZObjSchool::PointQuery(const float* a, const float* b) {
    std::vector<float> points;
    if (!map || !map->FindPath(a, b, points))
        return nullptr;
    // The count of points goes first, then x, y and z of each: two points make 7 floats. The
    // buffer belongs to this object and is overwritten by the next path found.
    pathBuffer.assign(1, float(points.size() / 3));
    pathBuffer.insert(pathBuffer.end(), points.begin(), points.end());
    return pathBuffer.data();
}

const int32_t* ZObjSchool::AreasNear(int32_t area) {
    if (!map || area < 0 || size_t(area) >= map->Neighbours().size())
        return nullptr;
    return map->Neighbours()[size_t(area)].data();
}

int32_t ZObjSchool::AreaMaterial(int32_t area) {
    // A negative area, such as AreaAt's answer without a map, gives material 0.
    return map && area >= 0 ? map->LeafMaterial(area) : 0;
}

int32_t ZObjSchool::AreaAt(const float* point) {
    return map ? map->GetLeaf(point) : -1;
}

// The record returned is a single member, overwritten by the next call that finds a light; copy it
// to keep it.
ZLightRecord* ZObjSchool::LightAt(const float* point) {
    const ZWorldMap::LightAtPoint* l = map ? map->GetLightAt(point) : nullptr;
    if (!l)
        return nullptr;
    lightRecord.x = l->position[0];
    lightRecord.y = l->position[1];
    lightRecord.z = l->position[2];
    // The map answers 0xRRGGBB; the light record keeps red in the low byte.
    auto swap = [](uint32_t c) { return (c >> 16 & 0xFF) | (c & 0xFF00) | (c & 0xFF) << 16; };
    // For example, 0x112233 becomes 0x332211, with green staying in the middle.
    lightRecord.shadowColour = swap(l->shadow);
    lightRecord.litColour = swap(l->lit);
    return &lightRecord;
}

// Slot 0 asks for a free one, while a number from 1 up sets that slot, in use or not. Returns the
// slot to pass to later calls, or 0 on failure, which is why slot 0 is never handed out.
int32_t ZObjSchool::AddLight(int32_t slot, const float* position, int32_t value, int32_t value2) {
    if (slot == 0) {
        for (int32_t s = 1; s < kLightSlots && slot == 0; ++s)
            if (!lights[s].inUse)
                slot = s;
        if (slot == 0)
            return 0; // every slot is taken
    }
    if (slot < 1 || slot >= kLightSlots || !position)
        return 0;
    LightSlot& s = lights[slot];
    std::copy(position, position + 3, s.position);
    s.value = value;
    s.value2 = value2;
    s.inUse = 1;
    lightsChanged = true;
    return slot;
}

// Slot 0 and numbers out of range are ignored, so a holder without a light may pass its 0.
void ZObjSchool::RemoveLight(int32_t slot) {
    if (slot < 1 || slot >= kLightSlots)
        return;
    lights[slot].inUse = 0;
    lightsChanged = true;
}

// Gives the centre of the box of the leaf around the point, or the point itself where there is no
// leaf. A leaf from 0 to 128 on an axis gives 64.
float* ZObjSchool::PointVector(float* out, const float* point, int32_t option) {
    int32_t leaf = map ? map->GetLeaf(point) : -1;
    if (leaf < 0) {
        std::copy(point, point + 3, out);
        return out;
    }
    const ZMapLeaf& l = map->Leaves()[size_t(leaf)];
    for (int k = 0; k < 3; ++k)
        out[k] = (l.mins[k] + l.maxs[k]) * 0.5f;
    return out;
}
