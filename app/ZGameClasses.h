#pragma once

#include <cstdint>

class ZObjBase;

// The object classes of the game, in their registration order. A class not built yet has no
// prototype maker; command texts naming it create nothing.
struct ZGameClass {
    const char* name;
    ZObjBase* (*makePrototype)();
};

constexpr int32_t kGameClassCount = 32;
extern const ZGameClass kGameClasses[kGameClassCount];
