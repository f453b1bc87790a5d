/*
 * Maps named actions to device inputs read from a text file and reports their state to whichever
 * object owns the input. UpdateActions polls the bindings and stores each action's state;
 * GetActionState only looks the stored state up. A stack of owners decides who may see it, and a
 * change of owner takes effect at the next update. SetDevices has to come before loading, because
 * the bindings copy the device pointers.
 */
#include "ui/ZActionMap.h"

#include <cstring>
#include <memory>

#include "devices/ZInputDevice.h"
#include "foundation/ZFile.h"
#include "foundation/ZFileScan.h"
#include "foundation/ZText.h"

namespace {
// The read window of the keyset file; the file is a few hundred bytes.
} // namespace

void ZActionMap::SetDevices(ZInputDevice* keyboardDevice, ZInputDevice* mouseDevice) {
    keyboard = keyboardDevice;
    mouse = mouseDevice;
}

// The name index goes first, since its entries point into the records.
void ZActionMap::Clear() {
    byName.Clear();
    actions.clear();
}

int32_t ZActionMap::LoadActionMap(const char* path) {
    std::unique_ptr<ZFile> file(ZOpenFile(path, kFileReadBlock));
    if (!file) {
        // A file that cannot be opened leaves the map empty, not with its former actions.
        Clear();
        return 1;
    }
    return ReadActionMap(file.get());
}

void ZActionMap::ReadBinding(ZFile* file, Action& action, int32_t slot) {
    char deviceWord[16] = {};
    char kindWord[16] = {};
    int32_t index = 0;
    // Scanned even when no slot is left, so that the file position moves past the surplus binding.
    ZFileScan(file, "%s %s %d", deviceWord, kindWord, &index);
    if (slot >= BindingCount)
        return; // bindings past the fourth are ignored
    ZInputDevice* device = nullptr;
    if (ZEqualsNoCase(deviceWord, "key"))
        device = keyboard;
    else if (ZEqualsNoCase(deviceWord, "mouse"))
        device = mouse;
    int32_t kind = Other;
    if (ZEqualsNoCase(kindWord, "button"))
        kind = Button;
    else if (ZEqualsNoCase(kindWord, "keystate"))
        kind = KeyState;
    action.bindings[slot] = {device, kind, index};
}

int32_t ZActionMap::ReadActionMap(ZFile* file) {
    Clear();
    if (!file)
        return 1;
    int32_t count = 0;
    ZFileScan(file, "%d", &count);
    // The count comes from the file: records are made as actions are actually read, never more
    // than the file holds nor past the bound.
    if (count < 0)
        count = 0;
    if (count > MaxActions)
        count = MaxActions;
    actions.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        Action action = {};
        ZFileScan(file, "%s", action.name);
        if (action.name[0] == 0)
            break; // the data ended early
        int32_t slots = 0;
        // Reads on to the end of the line or file. ReadBinding consumes text from the same stream,
        // and whatever stands between bindings is skipped.
        for (int32_t c = file->GetChar(); c >= 0 && c != '\n'; c = file->GetChar()) {
            if (c == '{')
                ReadBinding(file, action, slots++);
        }
        actions.push_back(action);
    }
    // Keys point into the records, so they are entered once the records stay put.
    for (Action& action : actions)
        byName.Append(&action, action.name);
    return 0;
}

void ZActionMap::UpdateActions(float step, int32_t advanceClock, float* realClock,
                               float* gameClock) {
    realClockSource = realClock;
    gameClockSource = gameClock;
    if (realClock)
        *realClock += step;
    if (advanceClock && gameClock)
        *gameClock += step;
    currentOwner = owners[depth];
    for (Action& action : actions) {
        // Bit 0 means down now, bit 1 down at the previous update. Hence 1 is just pressed, 3
        // held, 2 just released and 0 idle; updating twice in a frame would lose the 1 and the 2.
        action.state = (action.state & 1) << 1;
        for (const Binding& b : action.bindings) {
            // Slots are filled in order, so the first one without a device ends the list.
            if (!b.device)
                break;
            if (b.device->Query(b.kind, b.index) != 0)
                action.state |= 1;
        }
    }
}

const ZActionMap::Action* ZActionMap::FindAction(const char* name) const {
    if (!name)
        return nullptr;
    return static_cast<const Action*>(byName.Find(name));
}

int32_t ZActionMap::GetActionState(const ZObjBase* caller, const char* name, int32_t force) const {
    // Without a current owner (right after a push or pop) nobody sees the actions.
    if (!force && (!currentOwner || caller != currentOwner))
        return 0;
    const Action* action = FindAction(name);
    return action ? action->state : 0;
}

// Returns 0 when the stack is full, but the current owner is cleared even then. Pushing starts at
// slot 1, so OwnerCount - 1 owners fit.
int32_t ZActionMap::PushInputOwner(ZObjBase* owner) {
    currentOwner = nullptr;
    if (depth >= OwnerCount - 1)
        return 0;
    owners[++depth] = owner;
    return 1;
}

void ZActionMap::PopInputOwner() {
    currentOwner = nullptr;
    // At depth 0 there is nothing to remove, and slot 0 stays as it is.
    if (depth > 0)
        owners[depth--] = nullptr;
}

void ZActionMap::ForgetInputOwner(const ZObjBase* owner) {
    if (!owner)
        return;
    // Removes every entry of the owner and closes the gaps in order: forgetting A in A, B, A, C
    // leaves B, C at depth 2. The pointer is only compared, not followed.
    int32_t kept = 0;
    for (int32_t i = 1; i <= depth; ++i)
        if (owners[i] != owner)
            owners[++kept] = owners[i];
    for (int32_t i = kept + 1; i <= depth; ++i)
        owners[i] = nullptr;
    depth = kept;
    // Another current owner keeps its access; only the forgotten one loses it at once.
    if (currentOwner == owner)
        currentOwner = nullptr;
}

ZActionMap& ZTheActionMap() {
    static ZActionMap map;
    return map;
}
