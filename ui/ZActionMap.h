#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/ZList.h"

class ZFile;
class ZInputDevice;
class ZObjBase;

// Named actions ("Forward", "Click", ...) bound to keys and mouse buttons, evaluated once per
// simulation step, and the stack of input owners that decides which object receives them.
// Objects are only ever compared, never reached through the map.
class ZActionMap {
  public:
    static constexpr int32_t NameSize = 32;
    static constexpr int32_t BindingCount = 4;
    static constexpr int32_t OwnerCount = 11;
    // No keyset file names more actions than this; a larger count is bad data.
    static constexpr int32_t MaxActions = 512;

    // Query kinds of a binding.
    enum Kind : int32_t { Other = 0, Button = 1, KeyState = 2 };

    struct Binding {
        ZInputDevice* device;
        int32_t kind;
        int32_t index;
    };
    struct Action {
        char name[NameSize];
        // Bit 0: some binding is active in this step; bit 1: bit 0 of the step before.
        int32_t state;
        Binding bindings[BindingCount];
    };

    ZActionMap() = default;
    ZActionMap(const ZActionMap&) = delete;
    ZActionMap& operator=(const ZActionMap&) = delete;

    // The devices that "key" and "mouse" bindings read; set before the keyset file is loaded.
    void SetDevices(ZInputDevice* keyboard, ZInputDevice* mouse);
    // The IME device, for the objects that take typed text (chat, names, the console).
    void SetIme(ZInputDevice* device) { ime = device; }
    ZInputDevice* Ime() const { return ime; }

    // The key table's two switches, set by the key configuration; a keyset file does not hold
    // them, so loading one leaves them.
    void SetSwitches(bool runByRightDoubleClick, bool invertMouseY) {
        runSwitch = runByRightDoubleClick;
        invertSwitch = invertMouseY;
    }
    bool RunByRightDoubleClick() const { return runSwitch; }
    bool InvertMouseY() const { return invertSwitch; }

    // Replaces the whole map with a keyset file; a file that cannot be opened leaves the map
    // empty. Returns 0 when the file was read, 1 when it could not be opened.
    int32_t LoadActionMap(const char* path);
    // The same from an open stream (not taken over).
    int32_t ReadActionMap(ZFile* file);

    // Once per step, after the devices' update: advances the clocks given (the game clock only
    // when advanceClock is set), makes the top of the owner stack the current owner and
    // recomputes every action's state.
    void UpdateActions(float step, int32_t advanceClock, float* realClock = nullptr,
                       float* gameClock = nullptr);

    // 0-3: 0 up, 1 pressed in this step, 3 held, 2 released in this step. 0 when force is 0 and
    // the caller is not the current owner, and for names no action has.
    int32_t GetActionState(const ZObjBase* caller, const char* name, int32_t force) const;

    // Entry 0 of the owner stack: the main script interpreter.
    void SetScriptOwner(ZObjBase* owner) { owners[0] = owner; }
    // Both clear the current owner until the next UpdateActions. A push beyond the stack's ten
    // entries is refused (returns 0); popping the bottom entry does nothing.
    int32_t PushInputOwner(ZObjBase* owner);
    void PopInputOwner();

    // Takes every entry of owner out of the stack (an object going away); the bottom entry stays.
    void RemoveInputOwner(const ZObjBase* owner);
    // Empties the stack down to the script interpreter (a loaded game starts from there).
    void ResetInputOwners();

    ZObjBase* CurrentOwner() const { return currentOwner; }
    // The entry on top of the owner stack; closers pop only when they are it.
    ZObjBase* TopOwner() const { return owners[depth]; }
    // The devices the bindings read, for the objects that read the devices' queues themselves.
    ZInputDevice* Keyboard() const { return keyboard; }
    ZInputDevice* Mouse() const { return mouse; }
    // The clocks the last UpdateActions advanced (0 before any); they must outlive the map's
    // use, as the game's own clocks do.
    float RealClock() const { return realClockSource ? *realClockSource : 0.0f; }
    float GameClock() const { return gameClockSource ? *gameClockSource : 0.0f; }
    int32_t Depth() const { return depth; }
    int32_t ActionCount() const { return static_cast<int32_t>(actions.size()); }
    const Action* FindAction(const char* name) const;
    const Action& ActionAt(int32_t i) const { return actions[static_cast<size_t>(i)]; }

  private:
    void Clear();
    void ReadBinding(ZFile* file, Action& action, int32_t slot);

    ZInputDevice* keyboard = nullptr;
    ZInputDevice* mouse = nullptr;
    ZInputDevice* ime = nullptr;
    bool runSwitch = false;
    bool invertSwitch = false;
    std::vector<Action> actions;
    ZHashMap byName;
    ZObjBase* owners[OwnerCount] = {};
    int32_t depth = 0;
    ZObjBase* currentOwner = nullptr;
    const float* realClockSource = nullptr;
    const float* gameClockSource = nullptr;
};

// The program's one action map.
ZActionMap& ZTheActionMap();
