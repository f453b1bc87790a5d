/*
 * Owns the live objects and takes them from creation through attachment to destruction, with both
 * ends normally queued until the next frame. Attached objects are filed twice: in role lists
 * chosen by their flags, which drive updating, drawing and most queries, and in area lists chosen
 * by the low eight bits of their area, which narrow traces and line tests. Each frame destroys,
 * then attaches, then updates, while drawing is a separate call. Names and class prototypes are
 * kept in keyed lists of small records that the world also owns. List walks keep their position in
 * the list itself, not in the loop.
 */
#include "world/ZWorld.h"

#include <vector>

#include "render/ZView.h"

#include "foundation/ZText.h"

namespace {

// The eleven flag-to-list pairs in their processing order.
constexpr int32_t kRoleMasks[ZWorld::kRoleCount] = {
    kFlagDrawBefore,
    kFlagDrawMain,
    kFlagDrawAfter,
    kFlagUpdate,
    kFlagTraced | kFlagAlwaysTraced,
    kFlagSpace,
    kFlagDynamicLightHost,
    kFlagSightBlocker | kFlagAlwaysBlocks,
    kFlagOverlay,
    kFlagLight,
    kFlagPointProvider,
};

// Ends the main pass: the video device draws what it queued before the later passes come.
void EndMainPass(ZView* view) {
    if (view)
        view->Flush();
}

void Scaled(float* out, const float* v, float f) {
    out[0] = v[0] * f;
    out[1] = v[1] * f;
    out[2] = v[2] * f;
}

// Adds the three low bytes separately, each stopping at 255 so that none carries into the next;
// the top byte is a's. For example 0xFF8040F0 plus 0x00902020 gives 0xFFFF60FF.
uint32_t AddChannels(uint32_t a, uint32_t b) {
    uint32_t out = a & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t sum = ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF);
        out |= (sum > 255 ? 255 : sum) << shift;
    }
    return out;
}

// Left squared because LightAt only compares two distances, which needs no square root.
float DistanceSquared(const ZLightRecord& r, const float* p) {
    float dx = r.x - p[0], dy = r.y - p[1], dz = r.z - p[2];
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

int32_t ZWorld::RoleMask(int32_t index) {
    return kRoleMasks[index];
}

ZWorld::ZWorld() {
    for (ZList*& list : areaLists)
        list = new ZList(8, 0);
    // This order must match kRoleMasks entry by entry: index i selects the mask, the list and the
    // bit in an object's roleLists. Frame also relies on updaters being index 3.
    ZList* order[kRoleCount] = {&drawBefore, &drawMain, &drawAfter,         &updaters,
                                &tracers,    &spaces,   &dynamicLightHosts, &sightBlockers,
                                &overlays,   &lights,   &pointProviders};
    for (int32_t i = 0; i < kRoleCount; ++i)
        roles[i] = order[i];
}

ZWorld::~ZWorld() {
    // Destructors may ask for further deletions; keep going until every list is empty.
    for (;;) {
        // The heads are read anew each round because destroying one object can change any of the
        // three lists.
        ZObjBase* o = static_cast<ZObjBase*>(pendingDelete.First());
        if (!o)
            o = static_cast<ZObjBase*>(pendingCreate.First());
        if (!o)
            o = static_cast<ZObjBase*>(objects.First());
        if (!o)
            break;
        Destroy(o);
    }
    // Destroy has already dropped the names of the objects above. What remains names objects
    // outside those lists, so only the records are freed here, not what they point to.
    for (void* r = names.First(); r; r = names.Next())
        delete static_cast<NameRecord*>(r);
    names.Clear();
    DestroyPrototypes();
    for (ZList* list : areaLists)
        delete list;
}

// ---- class registry ----

void ZWorld::RegisterClass(ZObjBase* prototype, const char* className) {
    // The registry takes ownership of the prototype: DestroyPrototypes deletes it together with
    // its record.
    NameRecord* record = new NameRecord{prototype, {}};
    ZCopyText(record->name, sizeof record->name, className);
    classes.Append(record, record->name);
}

ZObjBase* ZWorld::FindClass(const char* className) {
    if (!className)
        return nullptr;
    // The key is cut to a fixed buffer just as the registered name was. The two buffer sizes must
    // agree, or a long name would be filed in one form and sought in another.
    char key[kNameCapacity];
    ZCopyText(key, sizeof key, className);
    NameRecord* record = static_cast<NameRecord*>(classes.Find(key));
    return record ? record->object : nullptr;
}

// Gives null for a null or unregistered class name. The new object is returned as Create made it;
// AddObject is not called here.
ZObjBase* ZWorld::CreateByClass(const char* className, const char* args) {
    ZObjBase* prototype = FindClass(className);
    return prototype ? prototype->Create(args ? args : "") : nullptr;
}

void ZWorld::DestroyPrototypes() {
    std::vector<NameRecord*> records;
    for (void* r = classes.First(); r; r = classes.Next())
        records.push_back(static_cast<NameRecord*>(r));
    // Emptied before the deletes, so a prototype's destructor that looks up a class finds nothing
    // instead of a freed record.
    classes.Clear();
    // First registered, then from the last backwards.
    for (size_t k = 0; k < records.size(); ++k) {
        // With four records the order is 0, 3, 2, 1.
        NameRecord* record = records[k == 0 ? 0 : records.size() - k];
        delete record->object;
        delete record;
    }
}

// ---- objects ----

uint32_t ZWorld::AddObject(ZObjBase* object, bool now) {
    // Only a loose object can enter: one already pending or attached would be listed twice, and
    // one waiting for deletion must not come back. A refusal returns 0, the same value that marks
    // an object without an id.
    if (!object || object == this || object->stage != ZObjBase::Loose || object->deleteRequested)
        return 0;
    if (object->objectId == 0)
        object->objectId = nextId++;
    // Copied before Attach, because OnAttach may delete the object and its id could then no longer
    // be read.
    uint32_t id = object->objectId;
    // Registered before Attach, which uses FindById to see whether the object survived.
    byId[id] = object;
    if (now) {
        Attach(object);
    } else {
        object->stage = ZObjBase::Pending;
        pendingCreate.Append(object);
    }
    return id;
}

void ZWorld::Attach(ZObjBase* object) {
    object->stage = ZObjBase::Attached;
    object->world = this;
    // Passing the flags as the changed set as well makes every flag the object has count as newly
    // set.
    if (object->flags)
        UpdateRoles(object, object->flags, object->flags);
    // The area is worked out only if a position change is outstanding. Passing -1 as the old area
    // makes MoveArea file the object even when the new area shares a list with a former one.
    if (object->positionChanged) {
        object->positionChanged = 0;
        object->area = AreaAt(object->position);
        if (object->flags & (kFlagTraced | kFlagSightBlocker))
            MoveArea(-1, object->area, object);
    }
    // Kept outside the object so that the check after OnAttach compares only an id and a pointer
    // and never reads freed memory.
    uint32_t id = object->objectId;
    object->OnAttach();
    // OnAttach may have destroyed the object already.
    if (FindById(id) == object)
        objects.Append(object);
}

void ZWorld::DeleteObject(ZObjBase* object, bool now) {
    if (!object || object == this)
        return;
    // Names go at once even when the deletion is queued, so FindObject no longer returns the
    // object while FindById still does until Destroy runs. An attached object also stays in its
    // role lists until then.
    ForgetNames(object);
    if (now) {
        Destroy(object);
        return;
    }
    // Loading a saved game asks for every live object; an object is queued only once.
    if (object->deleteRequested)
        return;
    object->deleteRequested = true;
    // Withdrawn from creation so that Frame can't attach it; the stage becomes Loose so that
    // Destroy won't look for it in pendingCreate.
    if (object->stage == ZObjBase::Pending) {
        pendingCreate.Remove(object);
        object->stage = ZObjBase::Loose;
    }
    pendingDelete.Append(object);
}

void ZWorld::Destroy(ZObjBase* object) {
    if (object->stage == ZObjBase::Attached)
        objects.Remove(object);
    else if (object->stage == ZObjBase::Pending)
        pendingCreate.Remove(object);
    if (object->deleteRequested)
        pendingDelete.Remove(object);
    // Needed here too, since an object can be given a name after its deletion was requested, and
    // the destructor or Frame's clean-up may come here without DeleteObject.
    ForgetNames(object);
    // Erased before the delete, so even during the object's own destructor FindById no longer
    // returns it.
    if (object->objectId)
        byId.erase(object->objectId);
    delete object;
}

ZObjBase* ZWorld::FindById(uint32_t id) const {
    auto it = byId.find(id);
    return it == byId.end() ? nullptr : it->second;
}

// ---- names ----

void ZWorld::NameObject(ZObjBase* object, const char* name) {
    // Each call adds a record and replaces none, so one object can carry several names and one
    // name can stand for several objects. The record doesn't own the object.
    NameRecord* record = new NameRecord{object, {}};
    ZCopyText(record->name, sizeof record->name, name);
    names.Append(record, record->name);
}

ZObjBase* ZWorld::FindObject(const char* name) {
    if (!name)
        return nullptr;
    char key[kNameCapacity];
    ZCopyText(key, sizeof key, name);
    NameRecord* record = static_cast<NameRecord*>(names.Find(key));
    return record ? record->object : nullptr;
}

// Searches by object, so it walks the records one by one and returns the first match. The text
// belongs to the record and is valid until ForgetNames removes it.
const char* ZWorld::NameOf(ZObjBase* object) {
    for (void* r = names.First(); r; r = names.Next()) {
        NameRecord* record = static_cast<NameRecord*>(r);
        if (record->object == object)
            return record->name;
    }
    return nullptr;
}

void ZWorld::ForgetNames(ZObjBase* object) {
    if (!object)
        return;
    // Removing the head entry ends a walk, so walk again until nothing is left to remove.
    bool removed;
    do {
        removed = false;
        for (void* r = names.First(); r; r = names.Next()) {
            NameRecord* record = static_cast<NameRecord*>(r);
            if (record->object == object) {
                names.Remove(record);
                delete record;
                removed = true;
            }
        }
    } while (removed);
}

// Returns 0 when no object has the name, so a caller can't tell that from a Message that itself
// returned 0. The receiver gets empty strings in place of null ones.
int32_t ZWorld::SendMessage(const char* name, const char* verb, const char* args) {
    ZObjBase* object = FindObject(name);
    if (!object)
        return 0;
    return object->Message(verb ? verb : "", args ? args : "");
}

// ---- lists ----

void ZWorld::UpdateRoles(ZObjBase* object, int32_t newFlags, int32_t changed) {
    for (int32_t i = 0; i < kRoleCount; ++i) {
        int32_t m = kRoleMasks[i];
        // A mask of two flags is handled only when both are in the changed set. On attachment that
        // set equals the flags, so an object with kFlagTraced alone stays out of tracers and is
        // reached through its area list instead.
        if ((changed & m) != m)
            continue;
        uint32_t bit = 1u << i;
        if (newFlags & m) {
            // The bit records actual membership, so repeated calls with the same flags neither
            // append an object twice nor remove one that isn't there.
            if (!(object->roleLists & bit)) {
                roles[i]->Append(object);
                object->roleLists |= bit;
            }
        } else if (object->roleLists & bit) {
            roles[i]->Remove(object);
            object->roleLists &= ~bit;
        }
    }
}

void ZWorld::MoveArea(int32_t oldArea, int32_t newArea, ZObjBase* object) {
    // Areas with equal low bytes share a list, so a move from 5 to 261 needs no refiling. An old
    // area of -1 skips this shortcut.
    if (oldArea != -1 && (oldArea == newArea || (oldArea & 255) == (newArea & 255)))
        return;
    // The list that really holds the object is the one to leave.
    if (object->filedList >= 0) {
        areaLists[object->filedList]->Remove(object);
        object->filedList = -1;
    }
    if (newArea == -1)
        return;
    // Area 261 is filed in list 5. Walkers must therefore compare the object's own area as well,
    // as Trace and LineTest do.
    object->filedList = newArea & 255;
    areaLists[object->filedList]->Append(object);
}

// Goes by the recorded memberships, not by the flags or area, so it is right even if those changed
// since the object was filed.
void ZWorld::LeaveLists(ZObjBase* object) {
    for (int32_t i = 0; i < kRoleCount; ++i) {
        if (object->roleLists & (1u << i))
            roles[i]->Remove(object);
    }
    object->roleLists = 0;
    if (object->filedList >= 0) {
        areaLists[object->filedList]->Remove(object);
        object->filedList = -1;
    }
}

// ---- frame ----

void ZWorld::Frame(float dt, int32_t filter) {
    // Both queues are drained from the head until empty, so deletions requested by destructors and
    // objects added by OnAttach are still handled in this frame. Deletions requested during
    // attaching or updating wait for the next one.
    while (ZObjBase* o = static_cast<ZObjBase*>(pendingDelete.First()))
        Destroy(o);
    while (ZObjBase* o = static_cast<ZObjBase*>(pendingCreate.First())) {
        // Must precede Attach, which changes the stage: from then on Destroy looks for the object
        // in objects, no longer in pendingCreate.
        pendingCreate.Remove(o);
        Attach(o);
    }
    // An object that leaves the update list while it is the list's head would end the walk
    // there and cost every other object its update; the walk then starts again at the new head,
    // which has not been updated yet.
    constexpr uint32_t kUpdaterBit = 1u << 3;
    bool atHead = true;
    for (void* v = updaters.First(); v;) {
        ZObjBase* o = static_cast<ZObjBase*>(v);
        uint32_t id = o->objectId;
        bool visibleEnough = !(o->flags & kFlagUpdateWhenVisible) || o->IsVisible(false);
        // Filter 0 updates everything; otherwise an object needs at least one flag in common with
        // the filter.
        if (visibleEnough && (filter == 0 || (filter & o->flags)))
            o->Update(dt);
        // The id lookup comes first so that roleLists is read only from an object that still
        // exists. With A, B, C listed, if A deletes itself the walk resumes at B; once an object
        // has stayed through its turn, restarting would update it twice.
        if (atHead && (FindById(id) != o || !(o->roleLists & kUpdaterBit))) {
            v = updaters.First();
            continue;
        }
        atHead = false;
        v = updaters.Next();
    }
}

void ZWorld::DrawAll(ZView* view) {
    // Every space prepares before anything is drawn. Each receives the value returned by the one
    // before, and the last result is kept for the next call.
    for (void* v = spaces.First(); v; v = spaces.Next())
        frameValue = static_cast<ZObjBase*>(v)->PrepareFrame(frameValue);
    for (void* v = drawBefore.First(); v; v = drawBefore.Next())
        static_cast<ZObjBase*>(v)->Draw(view);
    for (void* v = drawMain.First(); v; v = drawMain.Next()) {
        ZObjBase* o = static_cast<ZObjBase*>(v);
        // Only this pass tests visibility; the other passes draw every object in their lists.
        if ((o->flags & kFlagDrawUnculled) || o->IsVisible(false))
            o->Draw(view);
    }
    EndMainPass(view);
    for (void* v = drawAfter.First(); v; v = drawAfter.Next())
        static_cast<ZObjBase*>(v)->Draw(view);
    for (void* v = overlays.First(); v; v = overlays.Next())
        static_cast<ZObjBase*>(v)->DrawOverlay(view);
}

// ---- queries ----

bool ZWorld::IsAreaVisible(int32_t area) {
    for (void* v = spaces.First(); v; v = spaces.Next())
        if (static_cast<ZObjBase*>(v)->IsAreaVisible(area))
            return true;
    return false;
}

bool ZWorld::IsPointVisible(const float* point) {
    for (void* v = spaces.First(); v; v = spaces.Next())
        if (static_cast<ZObjBase*>(v)->IsPointVisible(point))
            return true;
    return false;
}

const int32_t* ZWorld::NearAreas(ZObjBase* space, ZObjBase* mover, const float* point) {
    // The mover's stored area is preferred. At -1 the space is asked about the mover's position,
    // and point is used only when there is no mover. Callers read the result up to its first
    // negative entry and accept null.
    int32_t a = mover ? mover->area : -1;
    if (a == -1)
        a = space->AreaAt(mover ? mover->position : point);
    return space->AreasNear(a);
}

float ZWorld::Trace(const float* start, const float* move, ZHitPlane* plane, ZObjBase** hitObject,
                    float radius) {
    // hitObject works both ways here: what it points to on entry is taken as the mover to skip, so
    // it must be initialised before the call, with null for no mover.
    return Trace(start, move, plane, hitObject, radius, hitObject ? *hitObject : nullptr);
}

float ZWorld::Trace(const float* start, const float* move, ZHitPlane* plane, ZObjBase** hitObject,
                    float radius, ZObjBase* mover) {
    float f = 1.0f;
    float scaled[3];
    for (void* v = tracers.First(); v && f > 0.0f; v = tracers.Next()) {
        Scaled(scaled, move, f);
        // Each object gets the move already shortened by earlier hits and answers with a fraction
        // of that, so the fractions multiply: 0.5 followed by 0.5 leaves 0.25 of the full move. A
        // later hit is thus always nearer.
        f *= static_cast<ZObjBase*>(v)->Trace(start, scaled, plane, hitObject, radius);
    }
    for (void* s = spaces.First(); s; s = spaces.Next()) {
        const int32_t* near = NearAreas(static_cast<ZObjBase*>(s), mover, start);
        for (; near && *near >= 0; ++near) {
            int32_t a = *near;
            ZList& list = *areaLists[a & 255];
            for (void* v = list.First(); v; v = list.Next()) {
                ZObjBase* o = static_cast<ZObjBase*>(v);
                // The area comparison drops objects of other areas that share this list, and keeps
                // an object from being tested once for each such area.
                if (o == mover || !(o->flags & kFlagTraced) || o->area != a)
                    continue;
                Scaled(scaled, move, f);
                f *= o->Trace(start, scaled, plane, hitObject, radius);
            }
        }
    }
    return f;
}

float ZWorld::LineTest(const float* from, const float* vector) {
    float f = 1.0f;
    LineTest(from, vector, &f, nullptr);
    return f;
}

ZObjBase* ZWorld::LineTest(const float* from, const float* vector, float* fraction,
                           ZObjBase* mover) {
    float local = 1.0f;
    if (!fraction)
        fraction = &local;
    ZObjBase* blocker = nullptr;
    float scaled[3];
    for (void* s = spaces.First(); s; s = spaces.Next()) {
        const int32_t* near = NearAreas(static_cast<ZObjBase*>(s), mover, from);
        for (; near && *near >= 0; ++near) {
            int32_t a = *near;
            ZList& list = *areaLists[a & 255];
            for (void* v = list.First(); v; v = list.Next()) {
                ZObjBase* o = static_cast<ZObjBase*>(v);
                if (o == mover || !(o->flags & kFlagSightBlocker) || o->area != a)
                    continue;
                Scaled(scaled, vector, *fraction);
                float r = o->LineTest(from, scaled);
                // The result is a fraction of the shortened vector: 0.8 and then 0.5 leave 0.4.
                // Exactly 1 means this object doesn't block.
                if (r < 1.0f) {
                    *fraction *= r;
                    blocker = o;
                }
            }
        }
    }
    if (blocker) {
        for (void* v = sightBlockers.First(); v; v = sightBlockers.Next()) {
            ZObjBase* o = static_cast<ZObjBase*>(v);
            if (o == mover)
                continue;
            Scaled(scaled, vector, *fraction);
            float r = o->LineTest(from, scaled);
            if (r < 1.0f) {
                *fraction *= r;
                blocker = o;
            }
        }
    }
    return blocker;
}

// The first provider with an answer wins, so list order decides between several; null means none
// had one.
float* ZWorld::PointQuery(const float* a, const float* b) {
    for (void* v = pointProviders.First(); v; v = pointProviders.Next())
        if (float* p = static_cast<ZObjBase*>(v)->PointQuery(a, b))
            return p;
    return nullptr;
}

// Only the first space is asked; without a space the material is 1.
int32_t ZWorld::AreaMaterial(int32_t area) {
    void* first = spaces.First();
    return first ? static_cast<ZObjBase*>(first)->AreaMaterial(area) : 1;
}

int32_t ZWorld::AreaAt(const float* point) {
    for (void* v = spaces.First(); v; v = spaces.Next()) {
        int32_t a = static_cast<ZObjBase*>(v)->AreaAt(point);
        // Area 0 is valid; only negative answers pass the question on to the next space.
        if (a >= 0)
            return a;
    }
    return -1;
}

// Combines all lights that answer into one record held by the world, so the result is overwritten
// by the next successful call and the lights' own records stay unchanged.
ZLightRecord* ZWorld::LightAt(const float* point) {
    bool any = false;
    for (void* v = lights.First(); v; v = lights.Next()) {
        ZLightRecord* r = static_cast<ZObjBase*>(v)->LightAt(point);
        if (!r)
            continue;
        if (!any) {
            // The first answer is copied whole; later ones change only the two colours and, when
            // nearer, the position.
            lightResult = *r;
            any = true;
            continue;
        }
        lightResult.shadowColour = AddChannels(lightResult.shadowColour, r->shadowColour);
        lightResult.litColour = AddChannels(lightResult.litColour, r->litColour);
        // The combined record takes the position of the nearest light; on a tie the earlier one
        // stays.
        if (DistanceSquared(*r, point) < DistanceSquared(lightResult, point)) {
            lightResult.x = r->x;
            lightResult.y = r->y;
            lightResult.z = r->z;
        }
    }
    return any ? &lightResult : nullptr;
}

int32_t ZWorld::AddLight(int32_t slot, const float* position, int32_t value, int32_t value2) {
    // Each host receives the slot returned by the one before it. With no hosts the caller's slot
    // comes back unchanged.
    for (void* v = dynamicLightHosts.First(); v; v = dynamicLightHosts.Next())
        slot = static_cast<ZObjBase*>(v)->AddLight(slot, position, value, value2);
    return slot;
}

void ZWorld::RemoveLight(int32_t slot) {
    for (void* v = dynamicLightHosts.First(); v; v = dynamicLightHosts.Next())
        static_cast<ZObjBase*>(v)->RemoveLight(slot);
}

float* ZWorld::PointVector(float* out, const float* point, int32_t option) {
    void* first = tracers.First();
    // The qualified name is essential: a plain call would enter this method again with tracers
    // still empty, and never end.
    if (!first)
        return ZObjBase::PointVector(out, point, option);
    static_cast<ZObjBase*>(first)->PointVector(out, point, option);
    return out;
}

int32_t ZWorld::AreaState(int32_t area, int32_t current) {
    for (void* v = spaces.First(); v; v = spaces.Next()) {
        int32_t s = static_cast<ZObjBase*>(v)->AreaState(area, current);
        // An answer equal to current counts as no opinion, so the first space that differs
        // decides.
        if (s != current)
            return s;
    }
    return current;
}
