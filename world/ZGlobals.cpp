/*
 * Keeps a use count over the process-wide resources and starts them up when the count leaves 0.
 * The count may fall to 0 and rise again, and then just the script-state reset runs a second time,
 * because gStarted holds back the loading.
 */
#include "world/ZGlobals.h"

#include "foundation/ZFile.h"
#include "world/ZColorTable.h"
#include "world/ZItemTable.h"
#include "world/ZVerbTable.h"

namespace {

int32_t gUseCount = 0;
bool gStarted = false;
void (*gResetScriptState)() = nullptr;
void (*gReleaseScriptState)() = nullptr;

void StartUp() {
    // Hooks set after this point miss the current reset.
    if (gResetScriptState)
        gResetScriptState();
    // The pack, the tables and the verb table stay for the life of the process.
    if (gStarted)
        return;
    gStarted = true;
    ZMountPack("duskhall.nop");
    ZGlobalColorTable().Load("data/misc/gui/color.ini");
    ZGlobalItemTable().Load("data/misc/item.ini");
    ZFillVerbTable();
}

} // namespace

void AcquireGlobals() {
    if (gUseCount++ == 0)
        StartUp();
}

void ReleaseGlobals() {
    if (gUseCount <= 0)
        return;
    if (--gUseCount == 0 && gReleaseScriptState)
        gReleaseScriptState();
}

int32_t GlobalsUseCount() {
    return gUseCount;
}

void ZSetScriptStateHooks(void (*reset)(), void (*release)()) {
    gResetScriptState = reset;
    gReleaseScriptState = release;
}
