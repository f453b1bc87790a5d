#pragma once

#include <cstdint>

#include "body/ZObjBody.h"

// A prop of the level with a model: a door, a locker, an item lying about. Built from an
// argument text; ticks only while something is pending; pointed at and clicked through the
// script regions of its model; collides through its model's bound boxes. Its save restores
// where it stands and the motion it plays, so an opened door is open again after a load.
class ZObjStaticBody : public ZObjBody {
  public:
    ZObjBase* Create(const char* args) override;
    void Save(ZSaveText& out, const char* name) override;

    const float* CreationPosition() const { return createPos; }

  protected:
    // Reads the argument text into this body: model, placement, values, scripts, gravity.
    void Configure(const char* args);
    // The argument text of the save, without the class and the name.
    void SaveArguments(ZSaveText& out);

    float createPos[3] = {0, 0, 0};
    float createRot[3] = {0, 0, 0};
    bool alignBox = false;
};
