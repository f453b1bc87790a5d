/*
 * Finds the player's item holder by its stored id, falling back to the player's name.
 */
#include "ui/ZHolderLink.h"

#include "body/ZItemHolder.h"
#include "world/ZWorld.h"

ZItemHolder* ZHolderLink::Get(ZWorld* world) {
    if (!world)
        return nullptr;
    if (id)
        if (auto* holder = dynamic_cast<ZItemHolder*>(world->FindById(id)))
            return holder;
    auto* holder = dynamic_cast<ZItemHolder*>(world->FindObject(PlayerName));
    // Remembering the id lets the next call skip the name search.
    if (holder)
        if (ZObjBase* object = world->FindObject(PlayerName))
            id = object->ObjectId();
    return holder;
}
