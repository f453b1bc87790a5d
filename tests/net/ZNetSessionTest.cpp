/*
 * Puts real network devices on loopback and checks what each side's receive queues hold after
 * joining, chatting, leaving and false or malformed traffic. Pair does the common start: the host
 * opens a session, the guest searches until it sees one, then joins while a thread serves the
 * host. Tests about later traffic empty the start-up records first, so that what they pop was
 * caused by their own sends. Results arrive some time after a send, so checks poll with a limit;
 * where nothing may arrive, the poll is made to run its full time.
 */
#include "net/ZNetDevice.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include "platform/ZClock.h"

#include "NetTestSupport.h"
#include "net/ZNetMessages.h"

using dusk::test::PollUntil;

namespace {

// Joining waits for the host's welcome, so the host is served on a thread meanwhile (the devices
// are separate objects, each used by one thread at a time).
bool JoinServed(ZNetDevice& host, ZNetDevice& guest, const char* text) {
    // Atomic because the calling thread writes it while the server thread reads it.
    std::atomic<bool> done{false};
    // The lambda holds references to locals of this function, so the thread has to be joined
    // before the function returns.
    std::thread server([&] {
        while (!done)
            host.Receive(), ZSleepMilliseconds(1);
    });
    bool joined = guest.JoinSession(text);
    // Set whether or not the join succeeded: the server loop ends on this flag alone, and join()
    // would otherwise wait forever.
    done = true;
    server.join();
    return joined;
}

// A host and a joined player on loopback.
struct Pair {
    ZNetDevice host;
    ZNetDevice guest;
    // Picked once for each Pair and given to both devices, so the guest searches on the port its
    // own host uses.
    uint16_t discovery = dusk::test::FreeLoopbackPort();

    // Gives false at the first step that fails, so a caller's ASSERT stops before using a
    // half-started pair. The host must be hosting before the guest starts to search.
    bool Start() {
        dusk::test::UseLoopback(host, discovery);
        dusk::test::UseLoopback(guest, discovery);
        if (!host.Init("호스트") || !host.ListConnections() || !host.ConnectTcpIp() ||
            !host.HostSession())
            return false;
        if (!guest.Init("손님") || !guest.ListConnections() || !guest.ConnectTcpIp())
            return false;
        // The search is repeated on every poll because an answer can only come once the host has
        // been served; a single request followed by a check would usually find an empty list.
        if (!PollUntil({&host}, [&] {
                guest.FindSessions();
                return guest.SessionCount() > 0;
            }))
            return false;
        // The bare name is enough to join, although the list shows it with a player count, as in
        // "Test (1/16)".
        return JoinServed(host, guest, "Test");
    }
    // Drops whatever the start-up queued.
    void Drain() {
        // The condition is never true, so the poll uses up its limit of 100. This lets records
        // still under way arrive before the queues are emptied, and not in the middle of the test
        // that follows.
        PollUntil(
            {&host, &guest}, [] { return false; }, 100);
        for (ZNetDevice* d : {&host, &guest}) {
            d->ClearEvents();
            d->ClearChats();
            d->ClearStates();
            d->ClearPlayers();
        }
    }
};

} // namespace

TEST(ZNetSessionTest, AJoinerFindsTheHostJoinsAndBothHearOfEachOther) {
    Pair s;
    ASSERT_TRUE(s.Start());
    // The list dates from before the join, so the label still counts the host alone.
    EXPECT_STREQ(s.guest.SessionLabel(1), "Test (1/16)");
    EXPECT_TRUE(s.host.IsHost());
    EXPECT_FALSE(s.guest.IsHost());
    EXPECT_EQ(s.host.LocalPlayerId(), 1u);
    EXPECT_EQ(s.guest.LocalPlayerId(), 2u);
    EXPECT_EQ(s.guest.HostPlayerId(), 1u);

    ZNetPlayer p;
    // The host's queue may hold records of other players too. Each poll empties it and keeps only
    // the one with id 2, the guest's.
    ASSERT_TRUE(PollUntil({&s.host, &s.guest}, [&] {
        ZNetPlayer q;
        while (s.host.PopPlayer(q))
            if (q.id == 2)
                p = q;
        return p.id == 2;
    }));
    EXPECT_STREQ(p.name, "손님");
    EXPECT_EQ(p.remote, 1);
    EXPECT_EQ(p.host, 0);
}

TEST(ZNetSessionTest, ChatGoesBothWays) {
    Pair s;
    ASSERT_TRUE(s.Start());
    s.Drain();
    ASSERT_EQ(s.guest.SendChat("안녕하세요"), znet::kOk);
    ZNetChat c;
    ASSERT_TRUE(PollUntil({&s.host}, [&] { return s.host.PopChat(c) > 0; }));
    // The guest sent only the bare text; the name in front is added on the way to the reader.
    EXPECT_STREQ(c.text, "<손님> : 안녕하세요");
    ASSERT_EQ(s.host.SendChat("반가워요"), znet::kOk);
    ASSERT_TRUE(PollUntil({&s.guest}, [&] { return s.guest.PopChat(c) > 0; }));
    EXPECT_STREQ(c.text, "<호스트> : 반가워요");
}

TEST(ZNetSessionTest, ALongChatLineIsCutToItsField) {
    Pair s;
    ASSERT_TRUE(s.Start());
    s.Drain();
    std::string line;
    // 100 two-byte characters make 200 bytes, 209 with the name in front.
    for (int i = 0; i < 100; ++i)
        line += "말";
    ASSERT_EQ(s.guest.SendChat(line.c_str()), znet::kOk);
    ZNetChat c;
    ASSERT_TRUE(PollUntil({&s.host}, [&] { return s.host.PopChat(c) > 0; }));
    // One byte of the field is kept for the closing zero. An odd count after the 9-byte prefix
    // would mean that the cut left the first half of a character at the end.
    const size_t length = std::strlen(c.text);
    EXPECT_LE(length, znet::kChatTextSize - 1);
    // "<손님> : " is 9 bytes: the rest is whole two-byte characters.
    EXPECT_EQ((length - 9) % 2, 0u);
}

TEST(ZNetSessionTest, SendersCannotLieAboutWhoTheyAre) {
    Pair s;
    ASSERT_TRUE(s.Start());
    s.Drain();
    // No sender is filled in here or in the ping, yet the host must read 2 from both: the id comes
    // from the connection and not from the record.
    ZNetState state;
    s.guest.SendState(state);
    ZNetEvent ping;
    ping.kind = znet::kEventPing;
    ping.target = s.host.LocalPlayerId();
    ping.time = 1234;
    s.guest.SendEvent(0, ping);
    // A guest claiming to be the host, announcing a departure, and syncing time.
    ZNetPlayer lie;
    // Id 1 belongs to the host, so this record claims both another player's id and the host flag.
    lie.id = 1;
    lie.host = 1;
    lie.kind = znet::kPlayerInSession;
    std::strcpy(lie.name, "가짜");
    s.guest.SendPlayer(lie);
    ZNetPlayer left;
    left.kind = znet::kPlayerLeft;
    left.id = 1;
    s.guest.SendPlayer(left);
    ZNetEvent sync;
    sync.kind = znet::kEventTimeSync;
    s.guest.SendEvent(1, sync);

    ZNetState gotState;
    ZNetEvent gotPing;
    bool haveState = false, havePing = false;
    std::vector<ZNetPlayer> playersSeen;
    std::vector<ZNetEvent> eventsSeen;
    // Runs the full 300 because absence can only be shown by waiting: stopping at the first state
    // or ping could end the test before a false record had come in.
    PollUntil(
        {&s.host, &s.guest},
        [&] {
            ZNetState st;
            while (s.host.PopState(st)) {
                gotState = st;
                haveState = true;
            }
            ZNetEvent ev;
            while (s.host.PopEvent(ev)) {
                eventsSeen.push_back(ev);
                if (ev.kind == znet::kEventPing) {
                    gotPing = ev;
                    havePing = true;
                }
            }
            ZNetPlayer pl;
            while (s.host.PopPlayer(pl))
                playersSeen.push_back(pl);
            return false;
        },
        300);
    ASSERT_TRUE(haveState);
    EXPECT_EQ(gotState.sender, 2u);
    ASSERT_TRUE(havePing);
    EXPECT_EQ(gotPing.sender, 2u);
    EXPECT_EQ(gotPing.time, 1234u);
    for (const ZNetEvent& e : eventsSeen)
        EXPECT_NE(e.kind, znet::kEventTimeSync);
    // Without this the loop below would pass on an empty list. It also shows that something does
    // arrive, under the guest's own id and with the host flag off.
    ASSERT_FALSE(playersSeen.empty());
    for (const ZNetPlayer& p : playersSeen) {
        EXPECT_EQ(p.id, 2u) << "a guest speaks for itself only";
        EXPECT_EQ(p.host, 0);
        EXPECT_NE(p.kind, znet::kPlayerLeft);
    }
}

TEST(ZNetSessionTest, APlayerWhoLeavesIsAnnouncedByTheHost) {
    Pair s;
    ASSERT_TRUE(s.Start());
    s.Drain();
    s.guest.Shutdown();
    ZNetPlayer p;
    // Only the host is polled, since the guest has shut down. Other player records are popped and
    // passed over until the departure comes.
    ASSERT_TRUE(PollUntil({&s.host}, [&] {
        ZNetPlayer q;
        while (s.host.PopPlayer(q))
            if (q.kind == znet::kPlayerLeft)
                p = q;
        return p.kind == znet::kPlayerLeft;
    }));
    EXPECT_EQ(p.id, 2u);
    // The departure record still carries the name, so a reader can announce it without having kept
    // a list.
    EXPECT_STREQ(p.name, "손님");
}

TEST(ZNetSessionTest, AGuestIsToldWhenTheHostGoes) {
    Pair s;
    ASSERT_TRUE(s.Start());
    s.Drain();
    s.host.Shutdown();
    ZNetPlayer p;
    // The limit is far longer than elsewhere, to leave room for a guest that notices the loss only
    // when its connection times out.
    ASSERT_TRUE(PollUntil(
        {&s.guest},
        [&] {
            ZNetPlayer q;
            while (s.guest.PopPlayer(q))
                if (q.kind == znet::kPlayerLeft)
                    p = q;
            return p.kind == znet::kPlayerLeft;
        },
        15000));
    EXPECT_EQ(p.id, 1u);
}

TEST(ZNetSessionTest, JoiningByAddressAndUnknownTexts) {
    Pair s;
    dusk::test::UseLoopback(s.host, s.discovery);
    ASSERT_TRUE(s.host.ListConnections() && s.host.ConnectTcpIp() && s.host.HostSession());
    ZNetDevice guest;
    dusk::test::UseLoopback(guest, s.discovery);
    ASSERT_TRUE(guest.ListConnections() && guest.ConnectTcpIp());
    // No thread serves the host here, so both calls must fail by themselves: the first text is
    // neither a listed session nor an address, and port 0 is no port to connect to.
    EXPECT_FALSE(guest.JoinSession("nobody"));
    EXPECT_FALSE(guest.JoinSession("127.0.0.1:0"));
    std::string address = "127.0.0.1:" + std::to_string(s.host.SessionPort());
    bool joined = JoinServed(s.host, guest, address.c_str());
    ASSERT_TRUE(joined);
    // The two refused attempts used up no player id.
    EXPECT_EQ(guest.LocalPlayerId(), 2u);
}

TEST(ZNetSessionTest, AHostilePeerLeavesTheSessionWorking) {
    Pair s;
    ASSERT_TRUE(s.Start());
    s.Drain();
    // A raw ENet peer of our own that sends malformed and lying traffic on every channel.
    ENetHost* raw = enet_host_create(nullptr, 1, 8, 0, 0);
    ASSERT_NE(raw, nullptr);
    ENetAddress to{};
    enet_address_set_host_ip(&to, "127.0.0.1");
    to.port = s.host.SessionPort();
    // This only starts the handshake. It completes while both ends are served, which is why the
    // poll below also runs the raw host.
    ENetPeer* peer = enet_host_connect(raw, &to, 8, 0);
    ASSERT_TRUE(PollUntil({&s.host, &s.guest}, [&] {
        ENetEvent e;
        while (enet_host_service(raw, &e, 0) > 0)
            if (e.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(e.packet);
        return peer->state == ENET_PEER_STATE_CONNECTED;
    }));
    // A fixed seed gives the same packets on every run, so a failure can be repeated.
    std::mt19937 random(12345);
    // Besides empty, tiny and large packets, the lengths sit one below, on and one above 20, 36,
    // 52 and 152, where a length check that is off by one would show.
    const size_t sizes[] = {0, 1, 19, 20, 21, 35, 36, 37, 51, 52, 53, 151, 152, 153, 900, 2000};
    const int total = 100000;
    for (int i = 0; i < total; ++i) {
        uint8_t bytes[2000];
        const size_t size = sizes[random() % std::size(sizes)];
        for (size_t b = 0; b < size; ++b)
            bytes[b] = static_cast<uint8_t>(random());
        // Every third packet that is not empty gets a first byte from 1 to 4. Left to chance, that
        // would happen in only 4 of 256.
        if (size > 0 && i % 3 == 0)
            bytes[0] = static_cast<uint8_t>(1 + random() % 4);
        const uint8_t channel = static_cast<uint8_t>(random() % 8);
        ENetPacket* packet = enet_packet_create(bytes, size, 0);
        // ENet takes over the packet only when the send succeeds; after a failure it still belongs
        // to the caller.
        if (enet_peer_send(peer, channel, packet) != 0)
            enet_packet_destroy(packet); // channels past the four the host allows
        // Serving both sides every 500 packets, 200 times in all, keeps the queues from growing
        // through the whole run.
        if (i % 500 == 0) {
            enet_host_flush(raw);
            s.host.Receive();
            s.guest.Receive();
            ENetEvent e;
            while (enet_host_service(raw, &e, 0) > 0)
                if (e.type == ENET_EVENT_TYPE_RECEIVE)
                    enet_packet_destroy(e.packet);
        }
    }
    // The last round inside the loop was at 99500, so 499 packets may still be waiting to go out.
    enet_host_flush(raw);
    PollUntil(
        {&s.host, &s.guest}, [] { return false; }, 200);
    enet_host_destroy(raw);
    // Junk may have left records in the queues; they go before the real exchange is checked.
    s.Drain();

    // The real players still ping and chat.
    ZNetEvent ping;
    ping.kind = znet::kEventPing;
    ping.target = 1;
    ping.time = 77;
    ASSERT_EQ(s.guest.SendEvent(0, ping), znet::kOk);
    ASSERT_EQ(s.guest.SendChat("still here"), znet::kOk);
    // Kept outside the poll and only ever turned on, because ping and chat may arrive in different
    // rounds.
    bool pinged = false, chatted = false;
    ASSERT_TRUE(PollUntil({&s.host, &s.guest}, [&] {
        ZNetEvent e;
        while (s.host.PopEvent(e))
            pinged |= e.kind == znet::kEventPing && e.sender == 2 && e.time == 77;
        ZNetChat c;
        while (s.host.PopChat(c) > 0)
            chatted |= std::strcmp(c.text, "<손님> : still here") == 0;
        return pinged && chatted;
    }));
}
