#pragma once

#include <cstdint>
#include <unordered_map>

#include "foundation/ZList.h"
#include "foundation/ZRandom.h"
#include "world/ZObjBase.h"

// Owner of every game object: the class registry, the named-object table, the role lists chosen
// by the objects' flags, the 256 area lists and deferred creation and deletion. The world is an
// object itself; the game derives its scene from it.
class ZWorld : public ZObjBase {
  public:
    static constexpr int32_t kNameCapacity = 24; // names and class names hold 23 bytes
    static constexpr int32_t kRoleCount = 11;
    static constexpr int32_t kAreaListCount = 256;

    // Name record and class record share one layout. A name record borrows its object; a class
    // record owns its prototype.
    struct NameRecord {
        ZObjBase* object;
        char name[kNameCapacity];
    };

    ZWorld();
    ~ZWorld() override;

    // Class registry. The newest record of a name wins lookups.
    void RegisterClass(ZObjBase* prototype, const char* className);
    ZObjBase* FindClass(const char* className);
    // A new object made by the class's prototype, not yet attached; null for an unknown class.
    ZObjBase* CreateByClass(const char* className, const char* args);
    // Destroys every prototype (first registered, then from the last backwards) and clears the
    // registry. The world's destructor does it too when the game scene has not.
    void DestroyPrototypes();

    // Objects. now: attach or destroy at once; otherwise at the next Frame. Deleting forgets the
    // object's names at once; asking twice is harmless. AddObject returns the object's id (0 when
    // it was refused); the object may already be gone when its OnAttach deleted it.
    uint32_t AddObject(ZObjBase* object, bool now);
    void DeleteObject(ZObjBase* object, bool now);
    ZObjBase* FindById(uint32_t id) const;

    // Names. The newest record of a name wins lookups; names are compared exactly.
    void NameObject(ZObjBase* object, const char* name);
    ZObjBase* FindObject(const char* name);
    const char* NameOf(ZObjBase* object);
    void ForgetNames(ZObjBase* object);
    int32_t SendMessage(const char* name, const char* verb, const char* args);

    // List membership after a flags change, and moves between area lists.
    void UpdateRoles(ZObjBase* object, int32_t newFlags, int32_t changed);
    void MoveArea(int32_t oldArea, int32_t newArea, ZObjBase* object);
    // Takes an object out of every role list and area list that still holds it (its destructor
    // calls this, so that no list keeps a destroyed object whatever its flags went through).
    void LeaveLists(ZObjBase* object);

    // Deferred deletions, deferred creations, then Update of the update list (filter 0 updates
    // all; otherwise only objects sharing a bit with it).
    void Frame(float dt, int32_t filter);
    // The draw passes: before, main (visible only), after, overlays.
    void DrawAll(ZView* view);
    void Draw(ZView* view) override { DrawAll(view); }

    // Query forwarding to the role lists.
    bool IsAreaVisible(int32_t area) override;
    bool IsPointVisible(const float* point) override;
    // Slot 11: the caller's *hitObject, when given, is the mover.
    float Trace(const float* start, const float* move, ZHitPlane* plane, ZObjBase** hitObject,
                float radius) override;
    float Trace(const float* start, const float* move, ZHitPlane* plane, ZObjBase** hitObject,
                float radius, ZObjBase* mover);
    float LineTest(const float* from, const float* vector) override;
    // Returns the last object that blocked the line, or null; fraction is in/out.
    ZObjBase* LineTest(const float* from, const float* vector, float* fraction, ZObjBase* mover);
    float* PointQuery(const float* a, const float* b) override;
    int32_t AreaMaterial(int32_t area) override;
    int32_t AreaAt(const float* point) override;
    ZLightRecord* LightAt(const float* point) override;
    int32_t AddLight(int32_t slot, const float* position, int32_t value, int32_t value2) override;
    void RemoveLight(int32_t slot) override;
    float* PointVector(float* out, const float* point, int32_t option) override;
    int32_t AreaState(int32_t area, int32_t current) override;

    // The longest sleep a "delay" command may ask for, in milliseconds: a damaged command text
    // must not stall the game for hours.
    int32_t DelayLimit() const { return delayLimit; }
    void SetDelayLimit(int32_t ms) { delayLimit = ms < 0 ? 0 : ms; }

    // Read-only views for the game and for tests.
    ZList& Objects() { return objects; }
    ZList& RoleList(int32_t index) { return *roles[index]; }
    ZList& AreaList(int32_t area) { return *areaLists[area & 255]; }
    static int32_t RoleMask(int32_t index);
    int32_t FrameValue() const { return frameValue; }

    // The view the scene draws the world with (null when it has none); objects asked to draw
    // outside a draw pass use it.
    ZView* SceneView() const { return sceneView; }
    void SetSceneView(ZView* view) { sceneView = view; }

    // The one generator every object and script draws from; a recorded game seeds it.
    ZRandom& Random() { return random; }

  private:
    void Attach(ZObjBase* object);
    void Destroy(ZObjBase* object);
    const int32_t* NearAreas(ZObjBase* space, ZObjBase* mover, const float* point);

    // Fields after the base part, in their fixed order.
    int32_t frameValue = 0;
    ZList drawBefore{32, 64}, drawMain{32, 64}, drawAfter{32, 64};
    ZList pendingCreate{32, 64};
    ZList pendingDelete{32, 64};
    ZList tracers{32, 64};
    ZList updaters{32, 64};
    ZList dynamicLightHosts{32, 64};
    ZList spaces{32, 64};
    ZList overlays{32, 64};
    ZList lights{32, 64};
    ZList pointProviders{32, 64};
    ZList sightBlockers{32, 64};
    ZHashMap names{32, 64};
    ZHashMap classes{32, 64};
    ZList* areaLists[kAreaListCount];
    ZList objects{32, 64};

    // The eleven role lists in their processing order.
    ZList* roles[kRoleCount];
    std::unordered_map<uint32_t, ZObjBase*> byId;
    uint32_t nextId = 1;
    int32_t delayLimit = 10000;
    ZRandom random;
    ZLightRecord lightResult{};
    ZView* sceneView = nullptr;
};
