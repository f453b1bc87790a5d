/*
 * Both texts are string literals, so the pointers stay valid for the whole run; the version is
 * spelled out in each and must be changed in both.
 */
#include "app/ZGameVersion.h"

#include "app/ZBuildId.h"

const char* ZGameVersion() {
    return "DuskHall 0.1";
}

const char* ZBuildIdentity() {
    return "DuskHall 0.1 " DUSK_BUILD_ID;
}
