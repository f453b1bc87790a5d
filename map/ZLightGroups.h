#pragma once

#include <cstdint>
#include <vector>

#include "foundation/ZList.h"
#include "map/ZWorldMapTypes.h"

// The named groups of a map's lights: the first light of each group name stands for the group
// and carries its state. Switching a group marks the map for relighting.
class ZLightGroups {
  public:
    ZLightGroups() : byName(32, 64) {}

    // Files the lights by group name; the lights must stay where they are from now on.
    void Build(std::vector<ZMapLight>& lights);
    // 1 on, 0 off, -1 when there is no such group.
    int32_t State(const char* name) const;
    void Set(const char* name, int32_t on);
    // Index of the first light of every group, in the order of the lights.
    const std::vector<int32_t>& FirstLights() const { return firstLights; }

    bool NeedsRelight() const { return relight; }
    void SetRelight(bool value) { relight = value; }

  private:
    ZHashMap byName;
    std::vector<int32_t> firstLights;
    bool relight = false;
};
