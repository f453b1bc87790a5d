#pragma once

// What the network parser, which lies above the interface, needs of the title's room screen:
// a place to put the chat it receives while the players wait in the lobby.
class ZLobbyChat {
  public:
    virtual ~ZLobbyChat() = default;
    virtual void AddLobbyChat(const char* text) = 0;
};
