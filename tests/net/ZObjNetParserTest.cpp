/*
 * Drives the network parser inside a world by verb messages, queued device records and queued key
 * codes, then reads back its phase, player list, chat line and base time. Most tests push records
 * straight into the device's receive queues, so no session is needed; a world frame then makes the
 * parser take them. One test joins two complete worlds over loopback and starts a game across
 * them. The message list that holds the chat lines is tested here by itself as well. Frame time is
 * a fixed step, but base times and remote positions follow the real clock, so those checks allow a
 * small tolerance.
 */
#include "net/ZObjNetParser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <thread>

#include "NetTestSupport.h"
#include "devices/ZInputDevice.h"
#include "net/ZNetDevice.h"
#include "net/ZObjMultiUser.h"
#include "platform/ZClock.h"
#include "ui/ZLobbyChat.h"
#include "ui/ZMessageList.h"
#include "world/ZWorld.h"

namespace {

// An input method that hands out queued character codes.
class QueuedIme : public ZInputDevice {
  public:
    std::deque<int32_t> codes;
    // Answers only kind 3 and hands out each code once. Zero means nothing is waiting, so a reader
    // can keep asking until the queue is empty.
    int32_t Query(int32_t kind, int32_t index) override {
        if (kind != 3 || codes.empty())
            return 0;
        int32_t c = codes.front();
        codes.pop_front();
        return c;
    }
    // Queues text as the codes an input method would give, one for each character and not one for
    // each byte.
    void Type(const char* text) {
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
            // A byte from 0x80 up starts a two-byte character, packed with its first byte low: B0
            // A1 becomes 0xA1B0. The test of p[1] keeps a lone last byte from being paired with
            // the closing zero, which would carry the loop past the end of the text.
            if (*p >= 0x80 && p[1]) {
                codes.push_back(p[0] | (p[1] << 8));
                ++p;
            } else {
                codes.push_back(*p);
            }
        }
    }
};

// Stands in for the title screen: it is an object the world can find by name and also takes lobby
// chat, which it keeps for the test to read.
class Lobby : public ZObjBase, public ZLobbyChat {
  public:
    std::vector<std::string> lines;
    void AddLobbyChat(const char* text) override { lines.push_back(text); }
};

struct ParserWorld {
    ZWorld world;
    ZObjNetParser* parser = nullptr;
    ZNetDevice device;
    QueuedIme ime;

    ParserWorld() {
        // The temporary serves only as a factory; the object that Create returns is the one put
        // into the world.
        parser = static_cast<ZObjNetParser*>(ZObjNetParser().Create(""));
        parser->SetDevices(&device, &ime);
        world.AddObject(parser, true);
        // Say reaches the parser through this name, so no verb would arrive without it.
        world.NameObject(parser, "네트워크");
    }
    void Say(const char* verb, const char* value) { world.SendMessage("네트워크", verb, value); }
    // Each step tells the world that a sixtieth of a second has passed, but ZTimeGetTime moves
    // only by the time the code really takes.
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i)
            world.Frame(1.0f / 60.0f, 0);
    }
};

// The name is copied without a length check, so it must fit the record's field.
ZNetPlayer Player(uint32_t id, uint8_t kind, const char* name) {
    ZNetPlayer p;
    p.id = id;
    p.kind = kind;
    std::strcpy(p.name, name);
    return p;
}

} // namespace

TEST(ZObjNetParserTest, VerbsWaitForTheSwitchAndUnknownPlacesChangeNothing) {
    ParserWorld w;
    w.Say("위치", "채팅로비");
    EXPECT_EQ(w.parser->CurrentPhase(), ZObjNetParser::kInitial);
    w.Say("네트워크", "켬");
    EXPECT_TRUE(w.parser->Active());
    // The rows run in order on one parser. The third value is no known place, so it keeps the 2
    // set by the row before it. The last row returns to 0, which lets the check after the
    // switch-off tell an ignored verb from an obeyed one, since the lobby would give 3.
    struct {
        const char* value;
        uint8_t phase;
    } cases[] = {{"메인메뉴", 1}, {"세션찾기", 2}, {"게임진행", 2}, {"채팅로비", 3}, {"초기화", 0}};
    for (const auto& c : cases) {
        w.Say("위치", c.value);
        EXPECT_EQ(w.parser->CurrentPhase(), c.phase) << c.value;
    }
    w.Say("네트워크", "끔");
    w.Say("위치", "채팅로비");
    EXPECT_EQ(w.parser->CurrentPhase(), 0);
}

TEST(ZObjNetParserTest, PlayersAreAddedOnceAndRemovedByTheirDeparture) {
    ParserWorld w;
    w.Say("네트워크", "켬");
    w.Say("위치", "채팅로비");
    // The test pushes its own player as id 0, and the parser must list it as not remote.
    w.device.PushPlayer(Player(0, znet::kPlayerInSession, "나"));
    w.device.PushPlayer(Player(5, znet::kPlayerInSession, "친구"));
    // The same player once more: three records must leave two entries.
    w.device.PushPlayer(Player(5, znet::kPlayerInSession, "친구"));
    w.Step();
    ASSERT_EQ(w.parser->Peers().size(), 2u);
    EXPECT_EQ(w.parser->Peers()[0].remote, 0);
    EXPECT_EQ(w.parser->Peers()[1].remote, 1);
    EXPECT_STREQ(w.parser->Peers()[1].name, "친구");
    w.device.PushPlayer(Player(5, znet::kPlayerLeft, "친구"));
    w.Step();
    EXPECT_EQ(w.parser->Peers().size(), 1u);
}

TEST(ZObjNetParserTest, ThePlayEventStartsTheGameOnlyFromTheLobby) {
    ParserWorld w;
    // The title is gone from the world after the second step below, so its lines are read before
    // that step.
    Lobby* title = new Lobby();
    w.world.AddObject(title, true);
    w.world.NameObject(title, "메뉴");
    w.Say("네트워크", "켬");
    w.Say("위치", "채팅로비");
    ZNetChat c;
    std::strcpy(c.text, "<친구> : 안녕");
    w.device.PushChat(c);
    w.Step();
    ZNetEvent play;
    play.kind = znet::kEventPlay;
    // The offset is the event's time less the clock when it is handled. It comes out slightly
    // under 5000, because the clock moves on between the push and the frame.
    play.time = ZTimeGetTime() + 5000;
    w.device.PushEvent(play);
    w.Step();
    ASSERT_EQ(title->lines.size(), 1u);
    EXPECT_EQ(title->lines[0], "<친구> : 안녕");
    EXPECT_EQ(w.parser->CurrentPhase(), ZObjNetParser::kGame);
    EXPECT_NEAR(w.parser->BaseOffset(), 5000, 50);
    EXPECT_TRUE(w.parser->Flags() & kFlagUpdate);
    w.Step();
    EXPECT_EQ(w.world.FindObject("메뉴"), nullptr) << "the title goes with the start";

    // In the game a second play event changes nothing.
    play.time = ZTimeGetTime() - 9000;
    w.device.PushEvent(play);
    w.Step();
    EXPECT_NEAR(w.parser->BaseOffset(), 5000, 50);
}

TEST(ZObjNetParserTest, ChatInputOpensTypesErasesAndClears) {
    ParserWorld w;
    w.Say("네트워크", "켬");
    w.Say("위치", "채팅로비");
    w.Say("게임시작", "");
    w.ime.codes = {13}; // Enter opens the line
    w.Step();
    EXPECT_TRUE(w.parser->InputOpen());
    // Three codes, two for the double-byte characters and one for the x, all taken in a single
    // step.
    w.ime.Type("하나x");
    w.Step();
    w.ime.codes = {8}; // Backspace takes the x back
    w.Step();
    EXPECT_STREQ(w.parser->InputLine(), "하나");
    // With text in the line, Enter puts it into the chat list and empties the line but leaves the
    // input open: the next word is typed without another Enter first.
    w.ime.codes = {13};
    w.Step();
    EXPECT_STREQ(w.parser->InputLine(), "");
    ASSERT_EQ(w.parser->Chat().Lines().size(), 1u);
    EXPECT_STREQ(w.parser->Chat().Lines()[0].text, "하나");
    // Taken as a command: the list ends up empty, so neither the older line nor this word itself
    // stays in it.
    w.ime.Type("cls");
    w.Step();
    w.ime.codes = {13};
    w.Step();
    EXPECT_TRUE(w.parser->Chat().Lines().empty());
    // The line never grows past 126 bytes.
    for (int i = 0; i < 20; ++i) {
        // Twenty rounds of ten letters offer 200 bytes, well beyond the limit.
        w.ime.Type("abcdefghij");
        w.Step();
    }
    EXPECT_LE(std::strlen(w.parser->InputLine()), 126u);
    // Escape closes the input even though there is text in the line.
    w.ime.codes = {27};
    w.Step();
    EXPECT_FALSE(w.parser->InputOpen());
}

TEST(ZObjNetParserTest, WritesTheCommandThatRecreatesIt) {
    ZObjNetParser p;
    char buffer[256];
    // Both texts are written into the same buffer, so this one has to be checked before the second
    // is started.
    ZSaveText named(buffer, sizeof buffer);
    p.Save(named, "네트워크");
    EXPECT_STREQ(named.Text(), "Create ZObjNetParser \"\" as 네트워크\n");
    ZSaveText unnamed(buffer, sizeof buffer);
    p.Save(unnamed, nullptr);
    EXPECT_STREQ(unnamed.Text(), "Create ZObjNetParser \"\"\n");
}

TEST(ZMessageListTest, TextsAreCutIntoLinesAndTheOldestGoes) {
    ZMessageList list;
    list.SetRect(20, 40, 210, 200);
    // 120 letters are cut into 59, 59 and 2. The lists below have other rectangles and cut at the
    // same place, so the cut goes by bytes and not by width.
    list.AddText(std::string(120, 'a').c_str());
    ASSERT_EQ(list.Lines().size(), 3u);
    EXPECT_EQ(std::strlen(list.Lines()[0].text), 59u);
    EXPECT_EQ(std::strlen(list.Lines()[1].text), 59u);
    EXPECT_EQ(std::strlen(list.Lines()[2].text), 2u);
    ZMessageList one;
    one.SetRect(0, 0, 100, 100);
    // Exactly one full line: no empty second line may follow it.
    one.AddText(std::string(59, 'b').c_str());
    EXPECT_EQ(one.Lines().size(), 1u);
    // A two-byte character is never split: 58 bytes then a character give a 60-byte line.
    ZMessageList korean;
    korean.SetRect(0, 0, 100, 100);
    // The first character takes bytes 59 and 60. A cut after 59 would halve it, so the line runs
    // one byte over, and its storage needs 61 with the closing zero.
    korean.AddText((std::string(58, 'c') + "가나다").c_str());
    EXPECT_EQ(std::strlen(korean.Lines()[0].text), 60u);

    ZMessageList full;
    full.SetRect(0, 0, 100, 100);
    // Lines "0" to "60" are one more than the list holds, so "0" drops out and "1" comes to the
    // front.
    for (int i = 0; i < 61; ++i)
        full.AddLine(std::to_string(i).c_str());
    EXPECT_EQ(full.Lines().size(), 60u);
    EXPECT_STREQ(full.Lines().front().text, "1");
}

TEST(ZObjNetParserTest, TwoPlayersMeasureLatencyAndStartTogether) {
    ParserWorld host, guest;
    const uint16_t discovery = dusk::test::FreeLoopbackPort();
    dusk::test::UseLoopback(host.device, discovery);
    dusk::test::UseLoopback(guest.device, discovery);
    ASSERT_TRUE(host.device.Init("호스트") && host.device.ListConnections() &&
                host.device.ConnectTcpIp() && host.device.HostSession());
    ASSERT_TRUE(guest.device.Init("손님") && guest.device.ListConnections() &&
                guest.device.ConnectTcpIp());
    // Joining blocks until the host answers, so a thread serves the host's device. It is joined
    // before the worlds are stepped, because from then on this thread uses both devices.
    std::atomic<bool> joined{false};
    std::thread server([&] {
        while (!joined)
            host.device.Receive(), ZSleepMilliseconds(1);
    });
    const std::string address = "127.0.0.1:" + std::to_string(host.device.SessionPort());
    bool ok = guest.device.JoinSession(address.c_str());
    joined = true;
    server.join();
    ASSERT_TRUE(ok);
    for (ParserWorld* w : {&host, &guest}) {
        w->Say("네트워크", "켬");
        w->Say("위치", "채팅로비");
    }
    const uint32_t start = ZTimeGetTime();
    // Met when each side finds the other by id and lists two players, itself included.
    auto measured = [&] {
        const ZNetPeer* fromHost = host.parser->PeerById(2);
        const ZNetPeer* fromGuest = guest.parser->PeerById(1);
        return fromHost && fromGuest && host.parser->Peers().size() == 2 &&
               guest.parser->Peers().size() == 2;
    };
    // Both worlds are stepped in turn because each needs the other's answers; the sleep gives the
    // packets time to cross.
    while (!measured() && ZTimeGetTime() - start < 8000) {
        host.Step();
        guest.Step();
        ZSleepMilliseconds(2);
    }
    ASSERT_TRUE(measured());
    // Each parser has its own player first in the list.
    EXPECT_EQ(host.parser->Peers()[0].id, 1u);
    EXPECT_EQ(guest.parser->Peers()[0].id, 2u);
    EXPECT_EQ(guest.parser->PeerById(1)->host, 1);

    // The host says "play": both enter the game, their base times within a few milliseconds.
    host.Say("기준시간설정", "");
    // Only the host is told. The guest has to reach the game through the play event sent to it,
    // which is why both worlds are stepped until it does.
    host.Say("게임시작", "");
    const uint32_t wait = ZTimeGetTime();
    while (guest.parser->CurrentPhase() != ZObjNetParser::kGame && ZTimeGetTime() - wait < 5000) {
        host.Step();
        guest.Step();
        ZSleepMilliseconds(1);
    }
    EXPECT_EQ(host.parser->CurrentPhase(), ZObjNetParser::kGame);
    ASSERT_EQ(guest.parser->CurrentPhase(), ZObjNetParser::kGame);
    // Widened to signed before subtracting: if the guest's time were the later one, an unsigned
    // difference would wrap to a huge number.
    const int64_t difference = static_cast<int64_t>(host.parser->BaseTime()) -
                               static_cast<int64_t>(guest.parser->BaseTime());
    EXPECT_LE(std::llabs(difference), 20);
}

// In a running game every remote player gets a figure with its first position; the figure walks
// along the positions its owner sends and goes when the player leaves.
TEST(ZObjNetParserTest, ARemotePlayersFigureFollowsItsStatesAndGoesWithIt) {
    ParserWorld w;
    // The world has to know the class by name before a figure of it can be made.
    w.world.RegisterClass(new ZObjMultiUser(), "ZObjMultiUser");
    w.Say("네트워크", "켬");
    w.Say("게임시작", "");
    w.device.PushPlayer(Player(0, znet::kPlayerInSession, "나"));
    w.device.PushPlayer(Player(5, znet::kPlayerInSession, "친구"));
    w.Step();
    EXPECT_EQ(w.world.FindObject("유저5"), nullptr) << "no figure before a position";
    // Five positions a walk along x sent 500 ms apart, all arriving now: the newest is the least
    // delayed, so the figure shows the owner 600 ms before it, between the third and the fourth.
    const uint32_t now = ZTimeGetTime();
    for (int i = 0; i < 5; ++i) {
        ZNetState s;
        s.sender = 5;
        // Sample times run from now - 2000 to now, while x runs from 100 to 300.
        s.time = now - 2000 + 500 * i;
        s.position[0] = 100.0f + 50.0f * i;
        s.position[1] = 24.0f;
        s.position[2] = 40.0f;
        w.device.PushState(s);
    }
    w.Step(120);
    // The cast gives null both for a missing object and for one of another type, so the next check
    // covers both.
    auto* figure = dynamic_cast<ZObjMultiUser*>(w.world.FindObject("유저5"));
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->Owner(), 5u);
    // Five samples were pushed, but the path keeps only its latest kSamples.
    EXPECT_EQ(figure->Path().SampleCount(), ZRemoteMotion::kSamples);
    // Time has gone on a little while the updates ran; the walk is at 100 units a second.
    const float elapsed = static_cast<float>(ZTimeGetTime() - now);
    // The time shown is 600 ms before the newest sample, so 1400 ms after the first. The third
    // sample lies at 1000 ms with x = 200; the other 400 ms at 0.1 units each add 40. That gives
    // 240, plus what the walk covered while the frames ran.
    const float expected = 100.0f + 50.0f * 2.0f + (1400.0f - 1000.0f + elapsed) * 0.1f;
    EXPECT_NEAR(figure->PhysicalPosition()[0], expected, 3.0f);
    EXPECT_NEAR(figure->PhysicalPosition()[2], 40.0f, 0.01f);
    // Only one figure a player, however many states come.
    int figures = 0;
    // The list keeps the walking position itself, so nothing in this loop may start another walk
    // over it.
    for (void* o = w.world.Objects().First(); o; o = w.world.Objects().Next())
        figures += dynamic_cast<ZObjMultiUser*>(static_cast<ZObjBase*>(o)) != nullptr;
    EXPECT_EQ(figures, 1);

    w.device.PushPlayer(Player(5, znet::kPlayerLeft, "친구"));
    w.Step(2);
    EXPECT_EQ(w.world.FindObject("유저5"), nullptr);
    // Counting by type also catches a figure that lost its name but stayed in the world, which the
    // lookup above would miss.
    figures = 0;
    for (void* o = w.world.Objects().First(); o; o = w.world.Objects().Next())
        figures += dynamic_cast<ZObjMultiUser*>(static_cast<ZObjBase*>(o)) != nullptr;
    EXPECT_EQ(figures, 0);
}

TEST(ZObjNetParserTest, NoMoreThanASessionsPlayersAreKept) {
    ParserWorld w;
    w.Say("네트워크", "켬");
    w.Say("위치", "채팅로비");
    // Forty different ids are more than a session holds; those beyond kMaxPlayers must be dropped.
    for (uint32_t id = 1; id <= 40; ++id)
        w.device.PushPlayer(Player(id, znet::kPlayerInSession, "누구"));
    w.Step();
    EXPECT_EQ(w.parser->Peers().size(), static_cast<size_t>(znet::kMaxPlayers));
}

namespace {

// A device that reports being the host or not, without a session.
class SaysHost : public ZNetDevice {
  public:
    bool host = false;
    bool IsHost() override { return host; }
};

} // namespace

// The host's clock is the session's: a start from another player moves only the others' base
// time, whatever time it carries.
TEST(ZObjNetParserTest, OnlyTheOthersTakeTheirBaseTimeFromTheStart) {
    for (const bool isHost : {false, true}) {
        ZWorld world;
        SaysHost device;
        device.host = isHost;
        auto* parser = static_cast<ZObjNetParser*>(ZObjNetParser().Create(""));
        // No input device is given, and the parser has to run its frame without one.
        parser->SetDevices(&device, nullptr);
        world.AddObject(parser, true);
        world.NameObject(parser, "네트워크");
        world.SendMessage("네트워크", "네트워크", "켬");
        world.SendMessage("네트워크", "위치", "채팅로비");
        ZNetEvent play;
        play.kind = znet::kEventPlay;
        // No player with this id was ever announced; the start counts all the same.
        play.sender = 9;
        play.time = ZTimeGetTime() + 100000;
        device.PushEvent(play);
        world.Frame(1.0f / 60.0f, 0);
        EXPECT_EQ(parser->CurrentPhase(), ZObjNetParser::kGame) << isHost;
        // Both sides enter the game, but only the one that is not host takes the 100000 ms from
        // the event. That is far outside the tolerance, so the two outcomes can't be confused.
        if (isHost)
            EXPECT_EQ(parser->BaseOffset(), 0);
        else
            EXPECT_NEAR(parser->BaseOffset(), 100000, 50);
    }
}
