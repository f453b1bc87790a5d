#pragma once

#include <cstdint>

#include "platform/ZWindowHandle.h"

class ZList;
class ZMessageHook;

// One entry of the application's hook list.
struct ZHookRecord {
    ZWindowHandle window;
    ZMessageHook* hook;
};

// Base of every object that receives the application's window messages (the application itself
// and every device that asks for them). Destroying a hook takes it out of the list it is in.
class ZMessageHook {
public:
    virtual ~ZMessageHook();
    // Nonzero when the message was handled.
    virtual int32_t OnMessage(uint32_t message, uint32_t wParam, int32_t lParam) = 0;

    // Registers the hook in a hook list (a list of ZHookRecord values).
    void RegisterIn(ZList* list, ZWindowHandle window);
    void Unregister();
    ZList* HookList() const { return hookList; }

private:
    ZList* hookList = nullptr;
};
