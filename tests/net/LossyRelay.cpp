/*
 * Passes UDP datagrams between a player and a host through two loopback sockets, losing some and
 * holding the rest for a while. Start binds both sockets and launches the thread that runs the
 * loop; the loop reads what has come in, decides what is lost, and queues the rest by departure
 * time. Stop raises a flag and joins that thread before closing the sockets, so the loop never
 * uses a closed one.
 */
#include "LossyRelay.h"

#include <enet/enet.h>

#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "platform/ZClock.h"

LossyRelay::~LossyRelay() {
    Stop();
}

bool LossyRelay::Start(uint16_t targetPort, const Settings& s) {
    settings = s;
    hostPort = targetPort;
    if (enet_initialize() != 0)
        return false;
    ENetSocket a = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ENetSocket b = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ENetAddress here{};
    enet_address_set_host_ip(&here, "127.0.0.1");
    // Port 0 lets the system pick a free port; for the front socket it is read back below and
    // published through Port().
    here.port = 0;
    if (a == ENET_SOCKET_NULL || b == ENET_SOCKET_NULL || enet_socket_bind(a, &here) != 0 ||
        enet_socket_bind(b, &here) != 0) {
        if (a != ENET_SOCKET_NULL)
            enet_socket_destroy(a);
        if (b != ENET_SOCKET_NULL)
            enet_socket_destroy(b);
        enet_deinitialize();
        return false;
    }
    enet_socket_set_option(a, ENET_SOCKOPT_NONBLOCK, 1);
    enet_socket_set_option(b, ENET_SOCKOPT_NONBLOCK, 1);
    enet_socket_get_address(a, &here);
    port = here.port;
    front = a;
    back = b;
    thread = std::thread([this] { Run(); });
    return true;
}

void LossyRelay::Stop() {
    // Not joinable means never started, or stopped already, so the destructor may follow an
    // explicit Stop.
    if (!thread.joinable())
        return;
    stop = true;
    thread.join();
    enet_socket_destroy(static_cast<ENetSocket>(front));
    enet_socket_destroy(static_cast<ENetSocket>(back));
    enet_deinitialize();
}

void LossyRelay::Run() {
    struct Datagram {
        bool toHost;
        std::vector<uint8_t> bytes;
    };
    std::mt19937 random(settings.seed);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    // A multimap, since several datagrams may leave in the same millisecond; equal times keep
    // their order of arrival.
    std::multimap<uint32_t, Datagram> due; // by the time it leaves
    ENetAddress player{};
    bool knowPlayer = false;
    ENetAddress host{};
    enet_address_set_host_ip(&host, "127.0.0.1");
    host.port = hostPort;
    const auto a = static_cast<ENetSocket>(front);
    const auto b = static_cast<ENetSocket>(back);
    uint8_t bytes[2048];
    while (!stop) {
        const uint32_t now = ZTimeGetTime();
        for (ENetSocket from : {a, b}) {
            for (;;) {
                ENetAddress sender{};
                ENetBuffer buffer{bytes, sizeof bytes};
                const int n = enet_socket_receive(from, &sender, &buffer, 1);
                if (n <= 0)
                    break;
                // Replies go to whoever last wrote to the front socket.
                if (from == a) {
                    player = sender;
                    knowPlayer = true;
                }
                // The draw lies in [0, 1), so a loss of 0 drops nothing and a loss of 1 drops
                // everything.
                if (chance(random) < settings.loss) {
                    ++dropped;
                    continue;
                }
                // With a jitter of 40 the remainder by 41 gives 0 to 40, both ends included.
                const uint32_t extra =
                    settings.jitterMs ? static_cast<uint32_t>(random() % (settings.jitterMs + 1))
                                      : 0;
                due.emplace(now + settings.delayMs + extra,
                            Datagram{from == a, std::vector<uint8_t>(bytes, bytes + n)});
            }
        }
        while (!due.empty() && static_cast<int32_t>(ZTimeGetTime() - due.begin()->first) >= 0) {
            Datagram& d = due.begin()->second;
            ENetBuffer buffer{d.bytes.data(), d.bytes.size()};
            if (d.toHost)
                enet_socket_send(b, &host, &buffer, 1);
            else if (knowPlayer)
                enet_socket_send(a, &player, &buffer, 1);
            ++forwarded;
            due.erase(due.begin());
        }
        // Wakes for the next datagram in or the next one due, whichever comes first.
        enet_uint32 wait = ENET_SOCKET_WAIT_RECEIVE;
        // Only the front socket is waited on; the 1 ms limit bounds the wait for the back one and
        // the queue.
        enet_socket_wait(a, &wait, 1);
    }
}
