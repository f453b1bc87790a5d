/*
 * Answers a player's input questions by forwarding them to an action map and to the devices that
 * map holds. Device reads give 0 or false while the device is unset.
 */
#include "ui/ZActionMapInput.h"

#include "devices/ZInputDevice.h"
#include "ui/ZActionMap.h"

namespace {
constexpr int32_t kAxisQuery = 0;
constexpr int32_t kButtonQuery = 1;
constexpr int32_t kKeyQuery = 2;
} // namespace

bool ZActionMapInput::KeyDown(int32_t code) {
    ZInputDevice* keyboard = map.Keyboard();
    return keyboard && keyboard->Query(kKeyQuery, code) != 0;
}

int32_t ZActionMapInput::ActionState(const ZObjBase* caller, const char* action) {
    // Force 0 keeps the map's owner check on: a caller that is not the current owner gets 0.
    return map.GetActionState(caller, action, 0);
}

int32_t ZActionMapInput::MouseAxis(int32_t index) {
    ZInputDevice* mouse = map.Mouse();
    return mouse ? mouse->Query(kAxisQuery, index) : 0;
}

bool ZActionMapInput::HasFocus(const ZObjBase* caller) {
    return caller && map.CurrentOwner() == caller;
}

void ZActionMapInput::TakeFocus(ZObjBase* owner) {
    // The push clears the current owner, so HasFocus is false until the next UpdateActions picks
    // the new top.
    map.PushInputOwner(owner);
}

void ZActionMapInput::DropFocus(const ZObjBase* owner) {
    map.RemoveInputOwner(owner);
}

int32_t ZActionMapInput::MouseButton(int32_t index) {
    ZInputDevice* mouse = map.Mouse();
    return mouse ? mouse->Query(kButtonQuery, index) : 0;
}

bool ZActionMapInput::InvertMouseY() {
    return map.InvertMouseY();
}

bool ZActionMapInput::RunByRightDoubleClick() {
    return map.RunByRightDoubleClick();
}
