#pragma once

#include <cstdint>

class ZMessageList;

// What the title's lobby screens need of the network, which lies above the interface: the
// session search and join, hosting, chat and the player list. The net parser "네트워크" offers
// it; without one the screens still work and find nothing.
class ZLobbyLink {
  public:
    virtual ~ZLobbyLink() = default;
    // One step of the search for sessions; nothing is searched while in a session already.
    virtual bool LobbyFindSessions() = 0;
    virtual int32_t LobbySessionCount() = 0;
    virtual bool LobbyJoin(const char* text) = 0;
    // Hosting again while hosting keeps the session that is open.
    virtual bool LobbyHost() = 0;
    virtual void LobbySendChat(const char* line) = 0;
    // Every chat line received so far into the list, then the device's chat queue emptied.
    virtual void LobbyTakeChats(ZMessageList& into) = 0;
    virtual int32_t LobbyPlayerCount() const = 0;
    virtual bool LobbyPlayer(int32_t index, const char*& name, int32_t& latency) const = 0;
};
