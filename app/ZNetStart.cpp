/*
 * Turns the command line's network options into a running session. The device gets its settings
 * and is initialised first, then its connections are listed, TCP/IP is connected, and the session
 * is hosted or joined. Only after that succeeds is the world touched: the net parser is found or
 * created and messaged, and the title enters the lobby's room. A failure before that point prints
 * a reason and returns false with the world unchanged.
 */
#include "app/ZNetStart.h"

#include <cstdio>
#include <cstring>

#include "foundation/ZText.h"
#include "net/ZNetDevice.h"
#include "net/ZObjNetParser.h"
#include "platform/ZClock.h"
#include "platform/ZCodePage.h"
#include "ui/ZObjTitle.h"
#include "world/ZCommands.h"
#include "world/ZWorld.h"

namespace {

// Repeats the query, sleeping 10 ms between rounds, until a label contains the text; sessions are
// numbered from 1. The unsigned subtraction stays right when the clock wraps: a start of
// 0xFFFFFFF0 and a present time of 0x10 give 32 ms.
bool FindSession(ZNetDevice& device, const std::string& text, uint32_t timeoutMs) {
    const uint32_t start = ZTimeGetTime();
    while (ZTimeGetTime() - start < timeoutMs) {
        if (!device.FindSessions())
            return false;
        for (int32_t i = 1; i <= device.SessionCount(); ++i)
            if (std::strstr(device.SessionLabel(i), text.c_str()))
                return true;
        ZSleepMilliseconds(10);
    }
    return false;
}

} // namespace

bool ZApplyNetSettings(ZNetDevice* device, const ZNetStart& start) {
    if (!device)
        return false;
    // Starts from the device's present settings, so options that were not given keep their values.
    // A negative port means not given, while 0 is passed on.
    ZNetSettings settings = device->Settings();
    if (!start.queryAddress.empty()) {
        ZCopyText(settings.queryAddress, sizeof settings.queryAddress, start.queryAddress.c_str());
        settings.queryAddressChosen = true;
    }
    if (start.port >= 0)
        settings.gamePort = static_cast<uint16_t>(start.port);
    if (start.discoveryPort >= 0)
        settings.discoveryPort = static_cast<uint16_t>(start.discoveryPort);
    device->SetSettings(settings);
    // The command line speaks UTF-8; the game's names are CP949.
    char name[znet::kLocalNameSize] = {};
    if (!start.player.empty())
        ZUtf8ToCp949(start.player.c_str(), name, sizeof name);
    // Init must come after SetSettings so that it runs with the new ports and address. A name that
    // is absent or converts to nothing is passed as null, not as an empty text.
    return device->Init(name[0] ? name : nullptr);
}

bool ZStartNetSession(ZWorld& world, ZNetDevice* device, const ZNetStart& start) {
    if (!device) {
        std::fprintf(stderr, "duskhall: no network device: no session\n");
        return false;
    }
    const ZNetSettings& settings = device->Settings();
    if (!ZApplyNetSettings(device, start) || !device->ListConnections() ||
        !device->ConnectTcpIp()) {
        std::fprintf(stderr, "duskhall: the network could not start\n");
        return false;
    }
    if (start.host) {
        if (!device->HostSession()) {
            std::fprintf(stderr, "duskhall: could not host a session on port %u\n",
                         settings.gamePort);
            return false;
        }
        std::fprintf(stderr, "duskhall: hosting as %s on port %u, discovery port %u\n",
                     device->LocalName(), device->SessionPort(), settings.discoveryPort);
    } else {
        // A label first; a host's address when nothing answers by that name.
        FindSession(*device, start.join, start.findTimeoutMs);
        if (!device->JoinSession(start.join.c_str())) {
            std::fprintf(stderr, "duskhall: no session \"%s\" to join\n", start.join.c_str());
            return false;
        }
        std::fprintf(stderr, "duskhall: joined as %s, player %u\n", device->LocalName(),
                     device->LocalPlayerId());
    }
    if (!world.FindObject("네트워크"))
        RunCommands(&world, "create ZObjNetParser \"\" as 네트워크");
    world.SendMessage("네트워크", "네트워크", "켬");
    world.SendMessage("네트워크", "위치", "채팅로비");
    // The name may belong to an object of another type, or the creation may have failed; the cast
    // then gives null and the start count and the second name are skipped.
    if (auto* parser = dynamic_cast<ZObjNetParser*>(world.FindObject("네트워크"))) {
        parser->SetStartPlayers(start.host ? start.startPlayers : 0);
        // The chat box sends its lines to this name.
        world.NameObject(parser, "네트파서");
    }
    // Host or player, the title waits in the lobby's room until the game starts.
    ZObjTitle::EnterLobbyRoom();
    return true;
}
