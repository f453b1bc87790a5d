#pragma once

#include <cstdint>
#include <string>

class ZNetDevice;
class ZWorld;

// A network session asked for on the command line: host one and wait in the lobby (a game kept
// open for friends, or a test), or join one.
struct ZNetStart {
    bool host = false;
    std::string join;         // a text of the session's label, or a host's address
    std::string player;       // the local player's name; empty keeps the device's
    std::string queryAddress; // where the session query goes; empty keeps the device's
    int32_t port = -1;        // the host's game port; -1 keeps the device's
    int32_t discoveryPort = -1;
    int32_t startPlayers = 0; // a host starts the game once this many players are in
    uint32_t findTimeoutMs = 5000;

    bool Wanted() const { return host || !join.empty(); }
    // Any network option at all: the device takes the settings even for the lobby screens.
    bool Given() const {
        return Wanted() || !player.empty() || !queryAddress.empty() || port >= 0 ||
               discoveryPort >= 0;
    }
};

// Gives the device the command line's settings and the player's name, for the lobby screens.
bool ZApplyNetSettings(ZNetDevice* device, const ZNetStart& start);

// Sets the device up and hosts or joins, then puts the net parser "네트워크" (created when the
// world has none) into the lobby. Says on stderr what it did or why it could not.
bool ZStartNetSession(ZWorld& world, ZNetDevice* device, const ZNetStart& start);
