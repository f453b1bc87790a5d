// Network device figures on loopback: the ping event's round trip beside ENet's own estimate for
// the same connection, messages decoded and queued per second, and the time from a session query
// to a listed session.
#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

#include "bench/net/LoopbackDevices.h"
#include "net/ZNetDevice.h"
#include "net/ZObjMultiUser.h"
#include "net/ZObjNetParser.h"
#include "platform/ZClock.h"
#include "tests/support/TestSupport.h"
#include "world/ZWorld.h"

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
        total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin)
                     .count();
        ++count;
    }
    const double pingMs = count ? total / static_cast<double>(count) / 1000.0 : 0;
    state.counters["ping_us"] = pingMs * 1000.0;
    // ENet's own figures for the same connection, whole milliseconds: its smoothed round trip
    // and the lowest it saw; the ratio is ours against its smoothed one (floored at 1 ms).
    const uint32_t enetMs = s.guest.TransportRoundTripMs();
    state.counters["enet_rtt_ms"] = enetMs;
    state.counters["enet_lowest_rtt_ms"] = s.guest.TransportLowestRoundTripMs();
    state.counters["ping_per_enet_rtt"] = pingMs / (enetMs > 0 ? enetMs : 1);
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

// The local player as the parser reads it: a frame the bench moves.
class Walker : public ZObjBase {
  public:
    float frame[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 40};
    float* GetTransform(int32_t) override { return frame; }
};

// A device without a session that counts the payload the parser asks it to send.
class CountingDevice : public ZNetDevice {
  public:
    uint64_t payload = 0;
    int32_t SendEvent(uint8_t b, ZNetEvent& m) override {
        payload += znet::kEventSize;
        return ZNetDevice::SendEvent(b, m);
    }
    int32_t SendState(ZNetState& m) override {
        payload += znet::kStateSize;
        return ZNetDevice::SendState(m);
    }
    int32_t SendChat(const char* line) override {
        payload += znet::kChatSize;
        return ZNetDevice::SendChat(line);
    }
    int32_t SendPlayer(ZNetPlayer& m) override {
        payload += znet::kPlayerSize;
        return ZNetDevice::SendPlayer(m);
    }
};

// A parser's world in the running game, with a walking local player.
struct GameWorld {
    ZWorld world;
    ZObjNetParser* parser = nullptr;
    Walker* walker = new Walker();
    explicit GameWorld(ZNetDevice& device) {
        world.RegisterClass(new ZObjMultiUser(), "ZObjMultiUser");
        parser = static_cast<ZObjNetParser*>(ZObjNetParser().Create(""));
        parser->SetDevices(&device, nullptr);
        world.AddObject(parser, true);
        world.NameObject(parser, "네트워크");
        world.AddObject(walker, true);
        world.NameObject(walker, "유저");
        world.SendMessage("네트워크", "네트워크", "켬");
        world.SendMessage("네트워크", "게임시작", "");
    }
};

// The demo's figure model, which the build makes in the programs' data folder.
bool InProgramFolder() {
    static const bool there = chdir(dusk::test::BinDir().c_str()) == 0;
    return there;
}

// One update of a game with `figures` other players (15 fill a session of 16), each sending its
// position at the game's state rate (every 550 ms, so about one in 33 updates brings one from
// each), against the same game without other players (figures 0).
void BM_UpdateWithRemoteFigures(benchmark::State& state) {
    InProgramFolder();
    const int32_t figures = static_cast<int32_t>(state.range(0));
    ZNetDevice device;
    GameWorld g(device);
    ZNetPlayer me;
    me.kind = znet::kPlayerInSession;
    me.id = 1;
    device.PushPlayer(me);
    for (int32_t i = 0; i < figures; ++i) {
        ZNetPlayer p;
        p.kind = znet::kPlayerInSession;
        p.id = static_cast<uint32_t>(2 + i);
        device.PushPlayer(p);
    }
    g.world.Frame(1.0f / 60.0f, 0);
    uint32_t sendTime = ZTimeGetTime();
    int64_t update = 0;
    auto send = [&](int32_t i) {
        ZNetState s;
        s.sender = static_cast<uint32_t>(2 + i);
        s.time = sendTime;
        s.position[0] = 48.0f + static_cast<float>(update % 600) * 0.5f;
        s.position[1] = 24.0f;
        s.position[2] = 40.0f + 8.0f * static_cast<float>(i);
        device.PushState(s);
    };
    for (int32_t i = 0; i < figures; ++i)
        send(i);
    for (auto _ : state) {
        // Every 33rd update a round of positions, half a second on in the owners' clocks.
        if (++update % 33 == 0) {
            sendTime += 550;
            for (int32_t i = 0; i < figures; ++i)
                send(i);
        }
        g.world.Frame(1.0f / 60.0f, 0);
    }
    int32_t shown = 0;
    for (void* o = g.world.Objects().First(); o; o = g.world.Objects().Next())
        if (auto* f = dynamic_cast<ZObjMultiUser*>(static_cast<ZObjBase*>(o)))
            shown += f->Model() != nullptr ? 1 : 0;
    state.counters["figures_with_model"] = shown;
}
BENCHMARK(BM_UpdateWithRemoteFigures)->Arg(0)->Arg(1)->Arg(15)->Unit(benchmark::kMicrosecond);

// What a player puts on the wire in a running game at the update rate (60 a second, the
// parser's gates deciding what goes out): bytes a second with ENet's headers, acknowledgements
// and resends, against the payload of the messages themselves.
void BM_BandwidthPerPlayer(benchmark::State& state) {
    const uint16_t discovery = FreePort();
    CountingDevice host, guest;
    Loopback(host, discovery);
    Loopback(guest, discovery);
    if (!host.HostSession()) {
        state.SkipWithError("no loopback session");
        return;
    }
    std::atomic<bool> joined{false};
    std::thread server([&] {
        while (!joined)
            host.Receive(), ZSleepMilliseconds(1);
    });
    const std::string address = "127.0.0.1:" + std::to_string(host.SessionPort());
    const bool ok = guest.JoinSession(address.c_str());
    joined = true;
    server.join();
    if (!ok) {
        state.SkipWithError("could not join");
        return;
    }
    GameWorld h(host), g(guest);
    constexpr uint32_t kWarmUpMs = 2000, kMeasureMs = 10000;
    double wire = 0, payload = 0, seconds = 0;
    for (auto _ : state) {
        uint64_t wireStart = 0, payloadStart = 0;
        const uint32_t start = ZTimeGetTime();
        uint32_t measureStart = 0;
        int64_t frame = 0;
        for (;;) {
            const uint32_t now = ZTimeGetTime();
            if (!measureStart && now - start >= kWarmUpMs) {
                measureStart = now;
                wireStart = guest.TransportBytesSent();
                payloadStart = guest.payload;
            }
            if (measureStart && now - measureStart >= kMeasureMs)
                break;
            ++frame;
            g.walker->frame[9] = 48.0f + static_cast<float>(frame % 600) * 0.5f;
            h.world.Frame(1.0f / 60.0f, 0);
            g.world.Frame(1.0f / 60.0f, 0);
            ZSleepMilliseconds(16);
        }
        seconds = static_cast<double>(ZTimeGetTime() - measureStart) / 1000.0;
        wire = static_cast<double>(guest.TransportBytesSent() - wireStart);
        payload = static_cast<double>(guest.payload - payloadStart);
    }
    state.counters["wire_bytes_per_s"] = wire / seconds;
    state.counters["payload_bytes_per_s"] = payload / seconds;
    state.counters["wire_per_payload"] = payload > 0 ? wire / payload : 0;
}
BENCHMARK(BM_BandwidthPerPlayer)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
