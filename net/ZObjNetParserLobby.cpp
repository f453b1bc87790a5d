// The net parser's side of the title's lobby screens.
#include <cstdio>

#include "foundation/ZText.h"
#include "net/ZNetDevice.h"
#include "net/ZObjNetParser.h"
#include "world/ZWorld.h"

namespace {

// Where a player's LAN screen asks for sessions when nobody chose an address.
constexpr const char* kLanBroadcast = "255.255.255.255";

} // namespace

// The device, connected on the first use: a game started without network options meets the
// network only when a player opens the lobby.
ZNetDevice* ZObjNetParser::LobbyDevice() {
    // The in-game chat box sends its lines to this name.
    if (world && !world->FindObject("네트파서"))
        world->NameObject(this, "네트파서");
    ZNetDevice* device = Net();
    if (!device || device->Connected())
        return device;
    ZNetSettings settings = device->Settings();
    if (!settings.queryAddressChosen) {
        ZCopyText(settings.queryAddress, sizeof settings.queryAddress, kLanBroadcast);
        device->SetSettings(settings);
    }
    if (!device->ListConnections() || !device->ConnectTcpIp())
        std::fprintf(stderr, "network: the lobby has no connection\n");
    return device;
}

bool ZObjNetParser::LobbyFindSessions() {
    ZNetDevice* device = LobbyDevice();
    // In a session already (hosting or joined): the search would only find that one.
    if (!device || device->LocalPlayerId() != 0)
        return false;
    return device->FindSessions();
}

int32_t ZObjNetParser::LobbySessionCount() {
    ZNetDevice* device = Net();
    return device && device->LocalPlayerId() == 0 ? device->SessionCount() : 0;
}

bool ZObjNetParser::LobbyJoin(const char* text) {
    ZNetDevice* device = LobbyDevice();
    if (!device || !text)
        return false;
    if (device->LocalPlayerId() != 0)
        return !device->IsHost();
    const bool joined = device->JoinSession(text);
    if (joined)
        std::fprintf(stderr, "network: joined as %s, player %u\n", device->LocalName(),
                     device->LocalPlayerId());
    return joined;
}

bool ZObjNetParser::LobbyHost() {
    ZNetDevice* device = LobbyDevice();
    if (!device)
        return false;
    if (device->IsHost() && device->LocalPlayerId() != 0)
        return true;
    const bool hosting = device->HostSession();
    if (hosting)
        std::fprintf(stderr, "network: hosting as %s on port %u\n", device->LocalName(),
                     device->SessionPort());
    return hosting;
}

void ZObjNetParser::LobbySendChat(const char* line) {
    // Outside a session the device refuses the line, which then shows here only.
    if (ZNetDevice* device = Net())
        if (line)
            device->SendChat(line);
}

void ZObjNetParser::LobbyTakeChats(ZMessageList& into) {
    ZNetDevice* device = Net();
    if (!device)
        return;
    ZNetChat c;
    while (device->PopChat(c) > 0)
        into.AddText(c.text);
    device->ClearChats();
}

int32_t ZObjNetParser::LobbyPlayerCount() const {
    return static_cast<int32_t>(peers.size());
}

bool ZObjNetParser::LobbyPlayer(int32_t index, const char*& name, int32_t& latency) const {
    if (index < 0 || index >= LobbyPlayerCount())
        return false;
    const ZNetPeer& p = peers[static_cast<size_t>(index)];
    name = p.name;
    latency = p.latency;
    return true;
}
