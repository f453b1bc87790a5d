#pragma once

#include <cstdint>

class ZItemHolder;
class ZWorld;

// How an interface object reaches the player's items: by the holder's world-issued id, never by
// a kept pointer, so that a player that goes away leaves no dangling reference. Without an id
// the object named "유저" (the player) is taken, once it exists.
class ZHolderLink {
  public:
    static constexpr const char* PlayerName = "유저";

    void Bind(uint32_t objectId) { id = objectId; }
    uint32_t Id() const { return id; }
    // The holder, or null when there is none (yet).
    ZItemHolder* Get(ZWorld* world);

  private:
    uint32_t id = 0;
};
