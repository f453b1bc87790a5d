#pragma once

#include <cstdint>
#include <memory>

#include "ui/ZHolderLink.h"
#include "ui/ZIconSet.h"
#include "world/ZObjBase.h"

// The compass "나침반" of the display: a frame, a needle turned against the player's heading and
// the label of the direction faced. Created by the player with "".
class ZObjCompass : public ZObjBase {
  public:
    static constexpr const char* IconFile = "data/misc/gui/icon.ini";
    static constexpr uint32_t DrawFlags = 0x800000; // added light, as the display

    ZObjCompass();
    ~ZObjCompass() override;

    ZObjBase* Create(const char* args) override;
    void Save(ZSaveText& out, const char* name) override;
    void Draw(ZView* view) override;

    // The direction label of a heading in degrees: sixteen sectors from the north.
    static const char* DirectionIcon(float degrees);
    const ZIconSet* Icons() const { return icons.get(); }

  private:
    std::unique_ptr<ZIconSet> icons;
    ZHolderLink holder;
};
