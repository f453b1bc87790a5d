#pragma once

#include <cstdint>

class ZObjBase;

// What a player-steered object asks of the input: action states by name, the mouse's movement
// and the input focus. The interface layer installs the one implementation (over its action
// map) at start-up; without one, nobody has the focus and every action is up.
class ZPlayerInput {
  public:
    virtual ~ZPlayerInput() = default;
    // 0 up, 1 pressed in this step, 3 held, 2 released in this step; 0 without the focus.
    virtual int32_t ActionState(const ZObjBase* caller, const char* action) = 0;
    // Mouse movement since the last step: index 1 horizontal, 2 vertical.
    virtual int32_t MouseAxis(int32_t index) = 0;
    // Whether a key of the keyboard device (its key code) is down now, whoever has the focus.
    virtual bool KeyDown(int32_t code) { return false; }
    virtual bool HasFocus(const ZObjBase* caller) = 0;
    // Takes and gives back the focus; giving back takes every entry of the owner out.
    virtual void TakeFocus(ZObjBase* owner) = 0;
    virtual void DropFocus(const ZObjBase* owner) = 0;
    // Mouse button 0-3 down now.
    virtual int32_t MouseButton(int32_t index) { return 0; }
    // The key table's two switches: the mouse's vertical axis turned round, and running while
    // the right button is held after a double click.
    virtual bool InvertMouseY() { return false; }
    virtual bool RunByRightDoubleClick() { return false; }
};

ZPlayerInput* ZThePlayerInput();
void ZSetPlayerInput(ZPlayerInput* input);
