// Two players whose datagrams pass a relay that drops and delays them: the figure of the one who
// walks still comes to stand where it stopped, and every message sent guaranteed arrives, once
// and in order.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "LossyRelay.h"
#include "NetTestSupport.h"
#include "net/ZNetDevice.h"
#include "net/ZObjMultiUser.h"
#include "net/ZObjNetParser.h"
#include "platform/ZClock.h"
#include "world/ZWorld.h"

namespace {

// The local player as the parser sees it: a frame whose translation the test moves.
class Walker : public ZObjBase {
  public:
    float frame[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 40};
    float* GetTransform(int32_t) override { return frame; }
};

struct Player {
    ZWorld world;
    ZNetDevice device;
    ZObjNetParser* parser = nullptr;
    Walker* walker = new Walker();

    explicit Player(uint16_t discovery) {
        world.RegisterClass(new ZObjMultiUser(), "ZObjMultiUser");
        dusk::test::UseLoopback(device, discovery);
        ZNetSettings s = device.Settings();
        s.joinTimeoutMs = 15000; // the welcome may need several tries
        device.SetSettings(s);
        parser = static_cast<ZObjNetParser*>(ZObjNetParser().Create(""));
        parser->SetDevices(&device, nullptr);
        world.AddObject(parser, true);
        world.NameObject(parser, "네트워크");
        world.AddObject(walker, true);
        world.NameObject(walker, "유저");
    }
    void Say(const char* verb, const char* value) { world.SendMessage("네트워크", verb, value); }
    void Step() { world.Frame(1.0f / 60.0f, 0); }
};

// Steps both worlds about 60 times a second until done() holds or the deadline passes.
template <typename F> bool StepUntil(Player& a, Player& b, F done, uint32_t deadlineMs) {
    const uint32_t start = ZTimeGetTime();
    while (!done()) {
        if (ZTimeGetTime() - start > deadlineMs)
            return false;
        a.Step();
        b.Step();
        ZSleepMilliseconds(16);
    }
    return true;
}

struct Case {
    const char* name;
    double loss;
    uint32_t delayMs, jitterMs;
};

class ZNetLossTest : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(ZNetLossTest, FiguresConvergeAndGuaranteedMessagesAllArrive) {
    const Case c = GetParam();
    const uint16_t discovery = dusk::test::FreeLoopbackPort();
    Player host(discovery), guest(discovery);
    ASSERT_TRUE(host.device.Init("호스트") && host.device.ListConnections() &&
                host.device.ConnectTcpIp() && host.device.HostSession());
    ASSERT_TRUE(guest.device.Init("손님") && guest.device.ListConnections() &&
                guest.device.ConnectTcpIp());
    LossyRelay relay;
    ASSERT_TRUE(relay.Start(host.device.SessionPort(), {c.loss, c.delayMs, c.jitterMs, 20261225}));
    std::atomic<bool> joined{false};
    std::thread server([&] {
        while (!joined)
            host.device.Receive(), ZSleepMilliseconds(1);
    });
    const std::string address = "127.0.0.1:" + std::to_string(relay.Port());
    const bool ok = guest.device.JoinSession(address.c_str());
    joined = true;
    server.join();
    ASSERT_TRUE(ok);

    for (Player* p : {&host, &guest}) {
        p->Say("네트워크", "켬");
        p->Say("위치", "채팅로비");
    }
    ASSERT_TRUE(StepUntil(
        host, guest,
        [&] { return host.parser->Peers().size() == 2 && guest.parser->Peers().size() == 2; },
        20000));
    host.Say("기준시간설정", "");
    host.Say("게임시작", "");
    ASSERT_TRUE(StepUntil(
        host, guest, [&] { return guest.parser->CurrentPhase() == ZObjNetParser::kGame; }, 20000))
        << "the start is sent guaranteed";

    // The host walks 150 units along x in two and a half seconds, the guest 60 along z, then
    // both stand; each figure ends where its owner stopped.
    for (int frame = 0; frame < 150; ++frame) {
        host.walker->frame[9] = static_cast<float>(frame + 1);
        guest.walker->frame[11] = 40.0f + 0.4f * static_cast<float>(frame + 1);
        host.Step();
        guest.Step();
        ZSleepMilliseconds(16);
    }
    auto near = [](ZWorld& w, const char* name, float x, float z) {
        auto* f = dynamic_cast<ZObjMultiUser*>(w.FindObject(name));
        return f && std::fabs(f->PhysicalPosition()[0] - x) < 0.5f &&
               std::fabs(f->PhysicalPosition()[2] - z) < 0.5f;
    };
    EXPECT_TRUE(StepUntil(
        host, guest,
        [&] {
            return near(guest.world, "유저1", 150.0f, 40.0f) &&
                   near(host.world, "유저2", 0.0f, 100.0f);
        },
        20000))
        << c.name;

    // Guaranteed traffic, both ways, with the parsers off so that the test reads the queues.
    for (Player* p : {&host, &guest})
        p->Say("네트워크", "끔");
    dusk::test::PollUntil(
        {&host.device, &guest.device}, [] { return false; }, 200);
    for (ZNetDevice* d : {&host.device, &guest.device})
        d->ClearEvents();
    // In rounds of less than a queue: a full queue drops by design, the network must not.
    constexpr uint32_t kCount = 300, kRound = 30;
    std::vector<uint32_t> atGuest, atHost;
    bool all = true;
    for (uint32_t first = 0; first < kCount && all; first += kRound) {
        for (uint32_t i = first; i < first + kRound; ++i) {
            ZNetEvent toAll;
            toAll.kind = 100; // a kind nothing acts on
            toAll.time = i;
            ASSERT_EQ(host.device.SendEvent(1, toAll), znet::kOk);
            ZNetEvent toOne;
            toOne.kind = 101;
            toOne.target = 1;
            toOne.time = i;
            ASSERT_EQ(guest.device.SendEvent(0, toOne), znet::kOk);
        }
        all = dusk::test::PollUntil(
            {&host.device, &guest.device},
            [&] {
                ZNetEvent e;
                while (guest.device.PopEvent(e))
                    if (e.kind == 100)
                        atGuest.push_back(e.time);
                while (host.device.PopEvent(e))
                    if (e.kind == 101 && e.sender == 2)
                        atHost.push_back(e.time);
                return atGuest.size() >= first + kRound && atHost.size() >= first + kRound;
            },
            // Retransmissions over a lossy and late link on a loaded machine take their time.
            40000);
    }
    EXPECT_TRUE(all) << c.name << ": " << atGuest.size() << " and " << atHost.size();
    for (const std::vector<uint32_t>* got : {&atGuest, &atHost}) {
        ASSERT_EQ(got->size(), kCount);
        for (uint32_t i = 0; i < kCount; ++i)
            ASSERT_EQ((*got)[i], i) << c.name;
    }
    if (c.loss > 0)
        EXPECT_GT(relay.Dropped(), 0u);
    relay.Stop();
}

INSTANTIATE_TEST_SUITE_P(Links, ZNetLossTest,
                         ::testing::Values(Case{"clean", 0.0, 0, 0}, Case{"lossy", 0.1, 0, 0},
                                           Case{"late", 0.0, 80, 60},
                                           Case{"lossy and late", 0.1, 60, 40}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (ch == ' ')
                                     ch = '_';
                             return n;
                         });
