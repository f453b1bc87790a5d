#pragma once

#include <cstdint>

class ZObjBase;
class ZView;
class ZWorld;

// The dark blob on the floor under a body: round (type 1) or rectangular (type 2), as wide as
// the body's shadow box, laid on the first floor below the box.
class ZBlobShadow {
  public:
    static constexpr const char* kRound = "data/misc/shadow.bmp";
    static constexpr const char* kRectangular = "data/misc/shadow_rect.bmp";
    static constexpr float kReach = 64.0f; // how far below the box a floor still takes a shadow

    ZBlobShadow(int32_t type, const float* box);
    ~ZBlobShadow();
    ZBlobShadow(const ZBlobShadow&) = delete;
    ZBlobShadow& operator=(const ZBlobShadow&) = delete;

    int32_t Type() const { return type; }
    const float* Box() const { return box; }
    // The floor found by the last draw (its height) and whether there was one.
    bool HasFloor() const { return hasFloor; }
    float FloorHeight() const { return floorHeight; }

    // position: the body's displayed position; rows: its orientation (side, up, forward).
    void Draw(ZView* view, ZWorld* world, ZObjBase* owner, const float* position,
              const float* rows);

  private:
    int32_t type;
    float box[6];
    int32_t texture = 0;
    bool hasFloor = false;
    float floorHeight = 0.0f;
};
