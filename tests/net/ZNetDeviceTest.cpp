/*
 * Exercises a ZNetDevice alone, with no peer: what its calls return before a session exists, which
 * connection it offers, and how its queues treat overflow, local players, empty chat and
 * departures. The queue tests push entries by hand and pop them again, so no network traffic is
 * needed.
 */
#include "net/ZNetDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(ZNetDeviceTest, WithoutASessionEverythingReportsFailure) {
    ZNetDevice d;
    EXPECT_STREQ(d.GetName(), "DirectPlay");
    EXPECT_STREQ(d.GetModeList(), "");
    EXPECT_EQ(d.GetMessageHook(), nullptr);
    ZNetEvent e;
    ZNetState s;
    ZNetPlayer p;
    EXPECT_EQ(d.SendEvent(1, e), znet::kNoInterface);
    EXPECT_EQ(d.SendState(s), znet::kNoInterface);
    EXPECT_EQ(d.SendChat("hello"), znet::kNoInterface);
    EXPECT_EQ(d.SendPlayer(p), znet::kNoInterface);
    EXPECT_FALSE(d.FindSessions());
    EXPECT_FALSE(d.HostSession());
    EXPECT_FALSE(d.JoinSession("Test"));
    // Unlike the sends, polling without a session counts as success.
    EXPECT_EQ(d.Receive(), znet::kOk);
    EXPECT_EQ(d.SessionLabel(0), nullptr);
    EXPECT_EQ(d.SessionLabel(1), nullptr);
}

TEST(ZNetDeviceTest, TcpIpIsTheOnlyProviderOffered) {
    ZNetDevice d;
    EXPECT_TRUE(d.ListConnections());
    EXPECT_TRUE(d.HasTcpIp());
    EXPECT_FALSE(d.HasIpx());
    EXPECT_FALSE(d.HasSerial());
    ASSERT_FALSE(d.Connections().empty());
    EXPECT_STREQ(d.Connections()[0].name, "TCP/IP");
    EXPECT_TRUE(d.ConnectTcpIp());
    EXPECT_FALSE(d.ConnectIpx());
    EXPECT_FALSE(d.ConnectSerial());
}

TEST(ZNetDeviceTest, ASixtyFifthEntryIsDroppedAndOrderKept) {
    ZNetDevice d;
    // The times 1 to 65 number the entries; 1 to 64 come back, so a full queue refuses the newest
    // event rather than overwriting the oldest.
    for (uint32_t i = 1; i <= 65; ++i) {
        ZNetEvent e;
        e.time = i;
        d.PushEvent(e);
    }
    ZNetEvent out;
    for (uint32_t i = 1; i <= 64; ++i) {
        ASSERT_TRUE(d.PopEvent(out));
        EXPECT_EQ(out.time, i);
    }
    // No pushed event carries 999, so a failed pop that wrote to its argument would show.
    out.time = 999;
    EXPECT_FALSE(d.PopEvent(out));
    EXPECT_EQ(out.time, 999u); // left alone
}

TEST(ZNetDeviceTest, QueueRulesOfEachType) {
    ZNetDevice d;
    ZNetChat chat;
    EXPECT_EQ(d.PopChat(chat), 0);
    std::strcpy(chat.text, "abc");
    d.PushChat(chat);
    // PopChat returns the length of the text, which is why 0 can mean that nothing was waiting.
    EXPECT_EQ(d.PopChat(chat), 3);

    // Before any session the local id is 0: a player of id 0 is the local one.
    ZNetPlayer p;
    // The flag is set wrongly on purpose in both entries: id 0 goes in as remote and comes out
    // local, id 5 the other way round, so the device must derive it from the id.
    p.remote = 1;
    p.id = 0;
    d.PushPlayer(p);
    p.remote = 0;
    p.id = 5;
    d.PushPlayer(p);
    ASSERT_TRUE(d.PopPlayer(p));
    EXPECT_EQ(p.remote, 0);
    ASSERT_TRUE(d.PopPlayer(p));
    EXPECT_EQ(p.remote, 1);

    d.ClearStates();
    ZNetState s;
    s.sender = 0;
    d.PushState(s);
    ASSERT_TRUE(d.PopState(s));
    EXPECT_EQ(s.sender, d.LocalPlayerId());
    EXPECT_FALSE(d.PopState(s));
}

TEST(ZNetDeviceTest, NamesAreCutOnCharacterBoundaries) {
    ZNetDevice d;
    // 40 bytes of two-byte characters: the 36-byte field keeps 17 whole ones.
    std::string name;
    for (int i = 0; i < 20; ++i)
        name += "가";
    ASSERT_TRUE(d.Init(name.c_str()));
    // A terminator leaves 35 bytes for text; 17 characters take 34, and the odd byte left over
    // must not hold half of an eighteenth.
    EXPECT_EQ(std::strlen(d.LocalName()), 34u);
}

TEST(ZNetDeviceTest, EmptyChatIsNotQueued) {
    ZNetDevice d;
    ZNetChat empty;
    d.PushChat(empty);
    ZNetChat line;
    std::strcpy(line.text, "<a> : b");
    d.PushChat(line);
    ZNetChat out;
    EXPECT_EQ(d.PopChat(out), 7) << "the empty text would have read as an empty ring";
    EXPECT_EQ(d.PopChat(out), 0);
}

TEST(ZNetDeviceTest, DeparturesAreNeverLostAndOutdateLaterAnnouncements) {
    ZNetDevice d;
    ZNetPlayer in;
    in.kind = znet::kPlayerInSession;
    // Fills the ring with ids from 100 upwards, none of them the 7 that departs below.
    for (uint32_t i = 0; i < znet::kQueueSize; ++i) {
        in.id = 100 + i;
        d.PushPlayer(in);
    }
    ZNetPlayer left;
    left.kind = znet::kPlayerLeft;
    left.id = 7;
    d.PushPlayer(left); // on a full ring: the oldest announcement gives way
    in.id = 7;
    d.PushPlayer(in); // a late announcement of the departed player
    std::vector<ZNetPlayer> got;
    ZNetPlayer p;
    while (d.PopPlayer(p))
        got.push_back(p);
    // Id 100 made room for the departure, so the count is unchanged and 101 is now first. The late
    // announcement of 7 never got in, or it would stand last instead of the departure.
    ASSERT_EQ(got.size(), static_cast<size_t>(znet::kQueueSize));
    EXPECT_EQ(got.front().id, 101u);
    EXPECT_EQ(got.back().id, 7u);
    EXPECT_EQ(got.back().kind, znet::kPlayerLeft);
    // Announcements of other players still come.
    in.id = 8;
    d.PushPlayer(in);
    ASSERT_TRUE(d.PopPlayer(p));
    EXPECT_EQ(p.id, 8u);
}
