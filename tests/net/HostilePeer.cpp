// A hostile peer of our own, run against a game hosting on the loopback address: it sends short,
// long, truncated and random datagrams on every channel, lying sender ids, time syncs and
// departures that only the host may send, chat without terminators and floods of joins, and
// drops connections in the middle. Then it joins as a proper player and checks that the game
// still answers a ping; it sends one chat line, which the test looks for in the game's log.
//
// usage: hostile_peer PORT [MESSAGES]   exit 0 when the game answered afterwards
#include <enet/enet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "net/ZNetDevice.h"
#include "net/ZNetMessages.h"
#include "platform/ZClock.h"

namespace {

constexpr uint8_t kChannels = 8; // more than the game allows
constexpr uint32_t kDeadlineMs = 20000;
constexpr uint32_t kChatMs = 3000;

void Drain(ENetHost* host) {
    ENetEvent e;
    while (enet_host_service(host, &e, 0) > 0)
        if (e.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(e.packet);
}

// Tries for a while: the places the flood took are freed when the game gives up on them.
ENetPeer* Connect(ENetHost* host, const ENetAddress& to) {
    ENetPeer* peer = nullptr;
    const uint32_t start = ZTimeGetTime();
    while (!peer || peer->state != ENET_PEER_STATE_CONNECTED) {
        if (ZTimeGetTime() - start > 30000)
            return nullptr;
        if (!peer || peer->state == ENET_PEER_STATE_DISCONNECTED)
            peer = enet_host_connect(host, &to, kChannels, 0);
        ENetEvent e;
        if (enet_host_service(host, &e, 10) > 0 && e.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(e.packet);
    }
    return peer;
}

// One adversarial datagram: sizes around every message's, types right and wrong, fields lying.
std::vector<uint8_t> Nasty(std::mt19937& random, int i) {
    static const size_t kSizes[] = {0,  1,  2,  19,  20,  21,  35,  36,   37,
                                    51, 52, 53, 151, 152, 153, 500, 1023, 1500};
    std::vector<uint8_t> bytes(kSizes[random() % std::size(kSizes)]);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    if (bytes.empty())
        return bytes;
    switch (i % 6) {
        case 0: { // a well-formed event: a time sync, a start, a ping for somebody else
            bytes.assign(znet::kEventSize, 0);
            ZNetEvent e;
            const uint8_t kinds[] = {znet::kEventTimeSync, znet::kEventPlay, znet::kEventPing,
                                     znet::kEventTimeRequest, znet::kEventPong};
            e.kind = kinds[random() % std::size(kinds)];
            e.sender = 1; // claims to be the host
            e.target = static_cast<uint32_t>(random() % 4);
            e.time = static_cast<uint32_t>(random());
            ZEncodeNetMessage(e, bytes.data());
            break;
        }
        case 1: { // a player message: the host leaving, a fake host, a name without its end
            bytes.assign(znet::kPlayerSize, 'A');
            bytes[0] = znet::kTypePlayer;
            bytes[2] = 1;
            bytes[3] = random() % 2 ? znet::kPlayerLeft : znet::kPlayerInSession;
            bytes[4] = static_cast<uint8_t>(random() % 3);
            bytes[5] = bytes[6] = bytes[7] = 0;
            break;
        }
        case 2: // chat without a terminator
            bytes.assign(znet::kChatSize, 0xB0);
            bytes[0] = znet::kTypeChat;
            break;
        case 3: { // a state with positions of no place
            bytes.assign(znet::kStateSize, 0xFF);
            bytes[0] = znet::kTypeState;
            break;
        }
        default: // random bytes of the right or a wrong type
            bytes[0] = static_cast<uint8_t>(random() % 3 ? 1 + random() % 4 : random());
            break;
    }
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: hostile_peer PORT [MESSAGES]\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const int total = argc > 2 ? std::atoi(argv[2]) : 100000;
    if (port <= 0 || port > 65535 || total < 0 || enet_initialize() != 0)
        return 2;
    ENetAddress to{};
    enet_address_set_host_ip(&to, "127.0.0.1"); // loopback only
    to.port = static_cast<uint16_t>(port);

    // A flood of joins, more than a session holds, most of them dropped at once.
    ENetHost* crowd = enet_host_create(nullptr, 40, kChannels, 0, 0);
    if (!crowd)
        return 2;
    for (int i = 0; i < 40; ++i)
        enet_host_connect(crowd, &to, kChannels, 0);
    for (int i = 0; i < 50; ++i) {
        Drain(crowd);
        ZSleepMilliseconds(5);
    }
    int sent = 0;
    std::mt19937 random(20261225);
    for (size_t i = 0; i < crowd->peerCount; ++i)
        if (crowd->peers[i].state == ENET_PEER_STATE_CONNECTED) {
            std::vector<uint8_t> b = Nasty(random, static_cast<int>(i));
            if (ENetPacket* p = enet_packet_create(b.data(), b.size(), ENET_PACKET_FLAG_RELIABLE))
                if (enet_peer_send(&crowd->peers[i], 0, p) != 0)
                    enet_packet_destroy(p);
            ++sent;
        }
    enet_host_flush(crowd);
    enet_host_destroy(crowd); // every one of them gone without a word

    // The long attack, from one connection that is dropped and made again now and then.
    ENetHost* raw = enet_host_create(nullptr, 1, kChannels, 0, 0);
    ENetPeer* peer = raw ? Connect(raw, to) : nullptr;
    if (!peer) {
        std::fprintf(stderr, "hostile_peer: could not connect to port %d\n", port);
        return 1;
    }
    for (int i = 0; sent < total; ++i) {
        std::vector<uint8_t> b = Nasty(random, i);
        const uint8_t channel = static_cast<uint8_t>(random() % kChannels);
        const uint32_t flags = random() % 4 == 0 ? ENET_PACKET_FLAG_RELIABLE : 0;
        if (ENetPacket* p = enet_packet_create(b.data(), b.size(), flags))
            if (enet_peer_send(peer, channel, p) != 0)
                enet_packet_destroy(p); // channels past the game's four
        ++sent;
        if (i % 250 == 0) {
            enet_host_flush(raw);
            Drain(raw);
        }
        if (i % 20000 == 19999) { // gone in the middle of everything
            enet_peer_reset(peer);
            peer = Connect(raw, to);
            if (!peer) {
                std::fprintf(stderr, "hostile_peer: the game stopped taking connections\n");
                return 1;
            }
        }
    }
    enet_host_flush(raw);
    enet_peer_disconnect_now(peer, 0);
    enet_host_destroy(raw);
    std::fprintf(stderr, "hostile_peer: sent %d messages\n", sent);

    // A proper player now: the game must still let it in, answer its ping and take its chat.
    ZNetDevice checker;
    ZNetSettings settings;
    std::strcpy(settings.bindAddress, "127.0.0.1");
    std::strcpy(settings.queryAddress, "127.0.0.1");
    settings.joinTimeoutMs = 10000;
    checker.SetSettings(settings);
    const std::string address = "127.0.0.1:" + std::to_string(port);
    if (!checker.Init("Checker") || !checker.ListConnections() || !checker.ConnectTcpIp() ||
        !checker.JoinSession(address.c_str())) {
        std::fprintf(stderr, "hostile_peer: could not join afterwards\n");
        return 1;
    }
    const uint32_t start = ZTimeGetTime();
    bool answered = false;
    uint32_t lastPing = 0;
    // Chat goes on for a while: the game shows it once its shared game has started.
    while ((!answered || ZTimeGetTime() - start < kChatMs) &&
           ZTimeGetTime() - start < kDeadlineMs) {
        if (ZTimeGetTime() - lastPing > 500) {
            ZNetEvent ping;
            ping.kind = znet::kEventPing;
            ping.target = checker.HostPlayerId();
            ping.time = ZTimeGetTime();
            checker.SendEvent(0, ping);
            checker.SendChat("still here");
            lastPing = ZTimeGetTime();
        }
        checker.Receive();
        ZNetEvent e;
        while (checker.PopEvent(e))
            answered |= e.kind == znet::kEventPong && e.sender == checker.HostPlayerId();
        checker.ClearChats();
        checker.ClearStates();
        checker.ClearPlayers();
        ZSleepMilliseconds(5);
    }
    std::fprintf(stderr, "hostile_peer: %s\n", answered ? "the game answered" : "no answer");
    checker.Shutdown();
    return answered ? 0 : 1;
}
