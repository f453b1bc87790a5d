#include "app/ZHookList.h"

#include "devices/ZMessageHook.h"
#include "foundation/ZList.h"
#include "platform/ZWindow.h"

ZList& ZHookList() {
    // Never destroyed: hooks may unregister from static destructors at exit.
    static ZList* list = new ZList(32, 64);
    return *list;
}

namespace {

// The hook at a position of the list, walking from the head each time. A hook may send messages
// itself (which walks the list again) or leave the list while it is called; walking afresh keeps
// the outer walk valid either way. The list holds a handful of hooks.
ZMessageHook* HookAt(ZList& list, int32_t index) {
    int32_t i = 0;
    for (void* v = list.First(); v; v = list.Next(), ++i) {
        if (i == index)
            return static_cast<ZHookRecord*>(v)->hook;
    }
    return nullptr;
}

} // namespace

int32_t ZEngineWindowProc(ZWindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam) {
    ZList& list = ZHookList();
    bool handled = false;
    for (int32_t i = 0;;) {
        ZMessageHook* hook = HookAt(list, i);
        if (!hook)
            break;
        if (hook->OnMessage(message, wParam, lParam) != 0)
            handled = true;
        // A hook that left the list makes room for the next one at the same place.
        if (HookAt(list, i) == hook)
            ++i;
    }
    return handled ? 0 : ZDefWindowProc(window, message, wParam, lParam);
}
