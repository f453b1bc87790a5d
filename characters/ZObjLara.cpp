/*
 * Turns a character by held keys and lets its walk motion carry it while the forward key is down.
 */
#include "characters/ZObjLara.h"

#include "body/ZPlayerInput.h"

ZObjBase* ZObjLara::Create(const char* args) {
    auto* lara = new ZObjLara();
    lara->runScript = false;
    lara->ConfigureNpc(args);
    lara->SetGravity(true);
    return lara;
}

void ZObjLara::OnAttach() {
    ZObjNPC::OnAttach();
    PlayMotion("걷기", 1);
}

void ZObjLara::Save(ZSaveText& out, const char* name) {
    SaveCreateLine(out, "ZObjLara", name);
    SaveCaptures(out, name);
}

void ZObjLara::StepAction(float dt) {
    ZPlayerInput* input = ZThePlayerInput();
    auto down = [input](int32_t code) { return input && input->KeyDown(code); };
    if (down(kKeyLeft))
        AddYaw(kTurnSpeed * dt);
    if (down(kKeyRight))
        AddYaw(-kTurnSpeed * dt);
    (void)down(kKeyBack);
    (void)down(kKeyOther);
    // A go-to in progress is walked by the base step, and the return keeps the forward key from
    // changing rootFree until it is over.
    if (depth > 0 || state != kIdle) {
        ZObjCharacter::StepAction(dt);
        return;
    }
    rootFree = down(kKeyForward);
}
