#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "world/ZObjBase.h"

class ZRenderer;
class ZWorldMap;

// The level: holds the world map, its floor materials and walk nodes, switches its named light
// groups by message, draws it every frame and answers the world's spatial queries for it.
// Created from "*map FILE".
class ZObjSchool : public ZObjBase {
  public:
    static constexpr int32_t kLevelFlags = 130310;
    static constexpr int32_t kLightSlots = 16;

    ZObjSchool();
    ~ZObjSchool() override;

    ZObjBase* Create(const char* args) override;
    void Save(ZSaveText& out, const char* name) override;
    int32_t Message(const char* verb, const char* args) override;
    void Update(float dt) override;
    void Draw(ZView* view) override;
    bool IsAreaVisible(int32_t area) override;
    bool IsPointVisible(const float* point) override;
    float Trace(const float* start, const float* move, ZHitPlane* plane, ZObjBase** hitObject,
                float radius) override;
    float LineTest(const float* from, const float* vector) override;
    // The path between two points: the number of points, then their coordinates; null when
    // there is none. Valid until the next query.
    float* PointQuery(const float* a, const float* b) override;
    const int32_t* AreasNear(int32_t area) override;
    int32_t AreaMaterial(int32_t area) override;
    int32_t AreaAt(const float* point) override;
    ZLightRecord* LightAt(const float* point) override;
    int32_t AddLight(int32_t slot, const float* position, int32_t value, int32_t value2) override;
    void RemoveLight(int32_t slot) override;
    float* PointVector(float* out, const float* point, int32_t option) override;

    ZWorldMap* Map() const { return map.get(); }
    const std::string& MapFile() const { return mapFile; }
    // Where the map's player start is (the origin when it has none).
    const float* StartPosition() const;
    // The start's facing in degrees (0 along +x, 90 along +z).
    float StartAngle() const;
    const std::vector<std::string>& SwitchedOn() const { return switchedOn; }
    float ThunderLevel() const;

    // Hull used for a sweep of a radius: -1 point, then the three collision hulls.
    static int32_t HullForRadius(float radius);

  private:
    bool Load(const char* file);
    void ApplyFloorTable();
    void LoadWalkNodes();
    // Fades and draws the map's light flares for the time since they were last drawn.
    void DrawGlows(ZView* view);

    std::unique_ptr<ZWorldMap> map;
    std::string mapFile;
    std::vector<std::string> switchedOn;
    struct LightSlot {
        float position[3];
        int32_t value;
        int32_t value2;
        int32_t inUse;
    };
    LightSlot lights[kLightSlots] = {};
    bool lightsChanged = false;
    std::vector<float> walkNodes;
    float clock = 0.0f; // seconds since the level was made
    float flashStart = 0.0f;
    float flashEnd = 0.0f;
    bool glowCheck = true;
    float nextGlowCheck = 0.0f;
    bool showWalkNodes = false;
    float lastGlowDraw = 0.0f;
    bool glowChecked = false;
    std::vector<float> pathBuffer;
    ZLightRecord lightRecord{};
};
