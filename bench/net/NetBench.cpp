// Network device figures on loopback: the ping event's round trip beside ENet's own estimate for
// the same connection, messages decoded and queued per second, and the time from a session query
// to a listed session.
#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "bench/net/LoopbackDevices.h"
#include "net/ZNetDevice.h"
#include "platform/ZClock.h"

namespace {

// The host runs on its own thread, answering pings the way the game's parser does.
struct Session {
    ZNetDevice host, guest;
    std::atomic<bool> stop{false};
    std::thread server;
    uint16_t discovery = FreePort();

    bool Start() {
        Loopback(host, discovery);
        Loopback(guest, discovery);
        if (!host.HostSession())
            return false;
        server = std::thread([this] {
            while (!stop) {
                host.Receive();
                ZNetEvent e;
                while (host.PopEvent(e))
                    if (e.kind == znet::kEventPing) {
                        ZNetEvent answer = e;
                        answer.target = e.sender;
                        answer.kind = znet::kEventPong;
                        host.SendEvent(0, answer);
                    }
                ZNetChat c;
                while (host.PopChat(c))
                    ;
                ZNetState st;
                while (host.PopState(st))
                    ;
                host.ClearPlayers();
            }
        });
        const uint32_t start = ZTimeGetTime();
        while (guest.SessionCount() == 0 && ZTimeGetTime() - start < 5000)
            guest.FindSessions();
        return guest.JoinSession("Test");
    }
    ~Session() {
        stop = true;
        if (server.joinable())
            server.join();
    }
};

void BM_PingRoundTrip(benchmark::State& state) {
    Session s;
    if (!s.Start()) {
        state.SkipWithError("no loopback session");
        return;
    }
    double total = 0;
    int64_t count = 0;
    for (auto _ : state) {
        ZNetEvent ping;
        ping.kind = znet::kEventPing;
        ping.target = s.guest.HostPlayerId();
        ping.time = ZTimeGetTime();
        const auto begin = std::chrono::steady_clock::now();
        s.guest.SendEvent(0, ping);
        bool answered = false;
        while (!answered) {
            s.guest.Receive();
            ZNetEvent e;
            while (s.guest.PopEvent(e))
                answered |= e.kind == znet::kEventPong;
        }
        total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() -
                                                           begin)
                     .count();
        ++count;
    }
    state.counters["ping_us"] = count ? total / static_cast<double>(count) : 0;
    // ENet's own smoothed round-trip estimate for the same connection (milliseconds).
    state.counters["enet_rtt_ms"] = s.guest.TransportRoundTripMs();
}
BENCHMARK(BM_PingRoundTrip)->Iterations(2000)->UseRealTime();

// Decoding and queueing at full rings: what the parser can take per second.
void BM_DecodeAndQueue(benchmark::State& state) {
    ZNetDevice d;
    uint8_t bytes[4][znet::kLargestMessage];
    size_t sizes[4];
    ZNetChat c;
    std::strcpy(c.text, "<Bell> : hello");
    sizes[0] = ZEncodeNetMessage(c, bytes[0]);
    ZNetState st;
    sizes[1] = ZEncodeNetMessage(st, bytes[1]);
    ZNetEvent e;
    sizes[2] = ZEncodeNetMessage(e, bytes[2]);
    ZNetPlayer p;
    sizes[3] = ZEncodeNetMessage(p, bytes[3]);
    int i = 0;
    for (auto _ : state) {
        ZNetMessage m;
        ZDecodeNetMessage({bytes[i & 3], sizes[i & 3]}, m);
        switch (m.type) {
        case znet::kTypeChat:
            d.PushChat(m.chat);
            break;
        case znet::kTypeState:
            d.PushState(m.state);
            break;
        case znet::kTypeEvent:
            d.PushEvent(m.event);
            break;
        default:
            d.PushPlayer(m.player);
            break;
        }
        if ((++i & 255) == 0) {
            d.ClearChats();
            d.ClearStates();
            d.ClearEvents();
            d.ClearPlayers();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeAndQueue);

void BM_QueryToListedSession(benchmark::State& state) {
    // A fresh host each round: a host answers one address only every 200 ms.
    for (auto _ : state) {
        state.PauseTiming();
        ZNetDevice host;
        uint16_t discovery = 0;
        if (!HostOnLoopback(host, discovery)) {
            state.SkipWithError("no loopback session");
            return;
        }
        ZNetDevice guest;
        Loopback(guest, discovery);
        state.ResumeTiming();
        while (guest.SessionCount() == 0) {
            guest.FindSessions();
            host.Receive();
        }
    }
}
BENCHMARK(BM_QueryToListedSession)->Iterations(50)->UseRealTime();

} // namespace
