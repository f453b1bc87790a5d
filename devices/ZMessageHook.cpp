/*
 * Ties a hook to at most one list through a heap record, which unregistering finds by its hook
 * pointer and deletes.
 */
#include "devices/ZMessageHook.h"

#include "foundation/ZList.h"

ZMessageHook::~ZMessageHook() { Unregister(); }

void ZMessageHook::RegisterIn(ZList* list, ZWindowHandle window) {
    Unregister();
    if (!list)
        return;
    list->Append(new ZHookRecord{window, this});
    hookList = list;
}

void ZMessageHook::Unregister() {
    if (!hookList)
        return;
    ZList* list = hookList;
    hookList = nullptr;
    for (void* v = list->First(); v; v = list->Next()) {
        auto* record = static_cast<ZHookRecord*>(v);
        if (record->hook == this) {
            // The walk ends after this removal, so Next is not called on the changed list.
            list->Remove(record);
            delete record;
            return;
        }
    }
}
