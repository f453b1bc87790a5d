#pragma once

#include "body/ZPlayerInput.h"

class ZActionMap;

// The player's input over an action map: its actions, its mouse and its owner stack.
class ZActionMapInput : public ZPlayerInput {
  public:
    explicit ZActionMapInput(ZActionMap& map) : map(map) {}
    int32_t ActionState(const ZObjBase* caller, const char* action) override;
    int32_t MouseAxis(int32_t index) override;
    bool KeyDown(int32_t code) override;
    bool HasFocus(const ZObjBase* caller) override;
    void TakeFocus(ZObjBase* owner) override;
    void DropFocus(const ZObjBase* owner) override;
    int32_t MouseButton(int32_t index) override;
    bool InvertMouseY() override;
    bool RunByRightDoubleClick() override;

  private:
    ZActionMap& map;
};
