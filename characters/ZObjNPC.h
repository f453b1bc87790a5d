#pragma once

#include "characters/ZObjCharacter.h"

// A scripted character without a mind of its own: it stands, walks, looks and speaks as the
// scripts tell it through the character verbs. Its save recreates it where it stands.
class ZObjNPC : public ZObjCharacter {
  public:
    ZObjBase* Create(const char* args) override;
    void OnAttach() override;
    void Save(ZSaveText& out, const char* name) override;

  protected:
    // The set-up shared with the test character: the character, drawn, stairs smoothed,
    // stepping up, other objects' sweeps meeting its own box.
    void ConfigureNpc(const char* args);
    bool runScript = true;
};
