/*
 * Lets the first light of each group name hold the state for the whole group, which State reads
 * and Set writes through pointers into the caller's lights.
 */
#include "map/ZLightGroups.h"

#include <cstddef>

void ZLightGroups::Build(std::vector<ZMapLight>& lights) {
    byName.Clear();
    firstLights.clear();
    for (size_t i = 0; i < lights.size(); ++i) {
        if (byName.Find(lights[i].group))
            continue;
        firstLights.push_back(int32_t(i));
        byName.Append(&lights[i], lights[i].group);
    }
}

int32_t ZLightGroups::State(const char* name) const {
    auto* first = name ? static_cast<const ZMapLight*>(byName.Find(name)) : nullptr;
    return first ? first->on : -1;
}

void ZLightGroups::Set(const char* name, int32_t on) {
    if (!name)
        return;
    auto* first = static_cast<ZMapLight*>(byName.Find(name));
    if (!first)
        return;
    int32_t state = on ? 1 : 0;
    // Setting the state a group already has must not cause a relight.
    if (first->on == state)
        return;
    first->on = state;
    first->changed = 1;
    relight = true;
}
