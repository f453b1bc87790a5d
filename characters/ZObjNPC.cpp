#include "characters/ZObjNPC.h"

ZObjBase* ZObjNPC::Create(const char* args) {
    auto* npc = new ZObjNPC();
    npc->ConfigureNpc(args);
    return npc;
}

void ZObjNPC::ConfigureNpc(const char* args) {
    ConfigureCharacter(args);
    SetFlags(kFlagDrawMain, 1);
    stairSmoothing = true;
    stepUp = true;
    UseBoxForSweeps(true);
}

void ZObjNPC::OnAttach() {
    ZObjCharacter::OnAttach();
    // The creation script runs once the character is in the world and can be found by it.
    if (runScript && script[0])
        RunScript(script);
}

void ZObjNPC::Save(ZSaveText& out, const char* name) {
    SaveCreateLine(out, "ZObjNPC", name);
    SaveCaptures(out, name);
}
