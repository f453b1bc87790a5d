// The lobby screens of the demo's title in a game scene with the demo's own start scripts,
// driven through fake mouse, keyboard and IME devices, the network through a device that only
// records what it is asked: updates and draws run back to back.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/ZNetStart.h"
#include "net/ZNetDevice.h"
#include "net/ZObjNetParser.h"
#include "plugin/software/ZSoftwareDevice.h"
#include "tests/software/SoftwareTestUtil.h"
#include "tests/ui/TitleFixture.h"
#include "ui/ZTitleChat.h"
#include "world/ZCommands.h"

using namespace dusk::test;

namespace {

// A network device that answers from its fields and records the calls.
class FakeNet : public ZNetDevice {
  public:
    int32_t Receive() override { return znet::kNoMessages; }
    bool ListConnections() override { return true; }
    bool ConnectTcpIp() override { return true; }
    bool FindSessions() override {
        ++searches;
        return true;
    }
    int32_t SessionCount() override { return static_cast<int32_t>(labels.size()); }
    const char* SessionLabel(int32_t n) override {
        return n >= 1 && n <= SessionCount() ? labels[size_t(n - 1)].c_str() : nullptr;
    }
    bool JoinSession(const char* text) override {
        joins.push_back(text);
        return true;
    }
    bool HostSession() override {
        ++hosts;
        return true;
    }
    bool IsHost() override { return hosts > 0; }
    int32_t SendChat(const char* line) override {
        said.push_back(line);
        return znet::kOk;
    }
    int32_t SendEvent(uint8_t, ZNetEvent& e) override {
        events.push_back(e.kind);
        return znet::kOk;
    }
    int32_t SendPlayer(ZNetPlayer&) override { return znet::kOk; }

    std::vector<std::string> labels, joins, said;
    std::vector<uint8_t> events;
    int32_t searches = 0, hosts = 0;
};

// The title fixture with the demo's start scripts and the fake network device.
class LobbyScreens : public TitleTest {
  protected:
    void SetUp() override {
        TitleTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        scene.reset();
        ZObjTitle::ResetProgram();
        for (const char* script : {"_duskhall.scp", "_test.scp"})
            ASSERT_TRUE(WriteFile(dir.File(std::string("data/script/") + script),
                                  ReadFile(SourceDir() + "/data/script/" + script)));
        renderer.net = &net;
        if (soft)
            renderer.video = soft;
        scene = std::make_unique<ZGameScene>(&renderer);
        SkipLogos();
    }
    void TearDown() override {
        scene.reset();
        renderer.net = nullptr;
        renderer.ReleaseAllTextures();
        TitleTest::TearDown();
    }
    ZObjNetParser* Parser() { return dynamic_cast<ZObjNetParser*>(scene->FindObject("네트워크")); }
    // Multiplayer, and the LAN screen's fade-in.
    void OpenLan() { Walk({{6, ZObjTitle::LobbyLan}}); }

    FakeNet net;
    ZVideoDevice* soft = nullptr; // a picture test's device in place of the fake one
};

TEST_F(LobbyScreens, TheLanScreenSwitchesTheParserOnAndJoinsATestSessionAtOnce) {
    ASSERT_NE(Parser(), nullptr); // made by the start script, off until a lobby opens
    EXPECT_FALSE(Parser()->Active());
    OpenLan();
    EXPECT_TRUE(Parser()->Active());
    EXPECT_GT(net.searches, 0);
    // Nobody chose where the query goes: the LAN screen asks the local network. The chat box's
    // name for the parser is given too.
    EXPECT_STREQ(net.Settings().queryAddress, "255.255.255.255");
    EXPECT_EQ(scene->FindObject("네트파서"), Parser());
    EXPECT_TRUE(net.joins.empty());
    // A session appears: it is joined in the next frame and the room opens in that frame.
    net.labels = {"Other (1/16)", "Test (1/16)"};
    Step();
    ASSERT_EQ(net.joins.size(), 1u);
    EXPECT_EQ(net.joins[0], "Test");
    EXPECT_EQ(ZObjTitle::CurrentScreen(), ZObjTitle::LobbyRoom);
    EXPECT_FALSE(Title()->Fading());
    Step();
    EXPECT_EQ(Parser()->CurrentPhase(), ZObjNetParser::kChatLobby);
}

TEST_F(LobbyScreens, AQueryAddressChosenOnTheCommandLineStays) {
    ZNetStart start;
    start.queryAddress = "127.0.0.2";
    start.player = "\xEB\xB0\xA4\xEC\x86\x90\xEB\x8B\x98"; // UTF-8, as a command line has it
    ASSERT_TRUE(ZApplyNetSettings(&net, start));
    OpenLan();
    EXPECT_STREQ(net.Settings().queryAddress, "127.0.0.2");
    EXPECT_STREQ(net.LocalName(), "\xB9\xE3\xBC\xD5\xB4\xD4"); // CP949
}

TEST_F(LobbyScreens, ItemsChangeTheScreenAtOnceAndEscapeFadesBack) {
    OpenLan();
    struct Case {
        int32_t from, item, to;
    };
    const Case cases[] = {
        {ZObjTitle::LobbyLan, 73, ZObjTitle::LobbyRoom}, // join: the room even without a session
        {ZObjTitle::LobbyRoom, 66, ZObjTitle::LobbyLan},
        {ZObjTitle::LobbyLan, 72, ZObjTitle::LobbyHost}, // create: hosts first
        {ZObjTitle::LobbyHost, 76, ZObjTitle::LobbyLan},
        {ZObjTitle::LobbyLan, 72, ZObjTitle::LobbyHost},
        {ZObjTitle::LobbyHost, 83, ZObjTitle::LobbyRoom},
        {ZObjTitle::LobbyRoom, 67, ZObjTitle::MainMenu},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(ZObjTitle::CurrentScreen(), c.from) << c.item;
        Steps(31);
        ClickItem(c.item);
        EXPECT_EQ(ZObjTitle::CurrentScreen(), c.to) << c.item;
        EXPECT_FALSE(Title()->Fading()) << c.item;
        if (c.to == ZObjTitle::MainMenu)
            break;
    }
    EXPECT_EQ(net.hosts, 2);
    // Escape: a fade-out back one step.
    OpenLan();
    ClickItem(72);
    Steps(31);
    Key(27);
    EXPECT_TRUE(Title()->Fading());
    ASSERT_TRUE(ReachScreen(ZObjTitle::LobbyLan));
    // The LAN screen's exit item opens the exit dialog.
    Steps(31);
    ClickItem(68);
    EXPECT_TRUE(Title()->ExitDialogOpen());
}

TEST_F(LobbyScreens, CreateHostFieldsTakeTypedTextAndPointingChoosesTheField) {
    OpenLan();
    ClickItem(72);
    Steps(31);
    MoveToItem(79);
    EXPECT_EQ(Title()->CursorKind(), 2); // the text cursor
    EXPECT_EQ(ZObjTitle::HostField(), 0);
    ime.Type("밤학교");
    Step();
    EXPECT_STREQ(ZObjTitle::HostName(), "밤학교");
    // Pointing at the second field and moving away keeps it active.
    MoveToItem(82);
    MoveTo(10, 10);
    EXPECT_EQ(ZObjTitle::HostField(), 1);
    ime.Type("ab");
    Step();
    EXPECT_STREQ(ZObjTitle::HostSecond(), "ab");
    EXPECT_STREQ(ZObjTitle::HostName(), "밤학교");
    ime.chars.push_back(8);
    Step();
    EXPECT_STREQ(ZObjTitle::HostSecond(), "a");
}

TEST_F(LobbyScreens, TheRoomSendsChatLinesAndPlayStartsTheSharedGame) {
    OpenLan();
    ClickItem(73);
    Steps(31);
    ime.Type("hello 밤");
    Step();
    EXPECT_STREQ(Title()->ChatLine(), "hello 밤") << ZObjTitle::CurrentScreen();
    ime.chars.push_back(13);
    Step();
    ASSERT_EQ(net.said.size(), 1u);
    EXPECT_EQ(net.said[0], "hello 밤");
    ASSERT_GE(Title()->ChatList().Count(), 1);
    EXPECT_STREQ(Title()->ChatList().Lines().back().text, "hello 밤");
    EXPECT_STREQ(Title()->ChatLine(), "");
    // Chat the parser hands over and the title's own "채팅창 추가" both reach the list.
    Parser()->Message("위치", "채팅로비");
    ZNetChat c;
    std::strcpy(c.text, "<Guest> : hi");
    net.PushChat(c);
    scene->SendMessage("메뉴", "채팅창", "추가");
    EXPECT_STREQ(Title()->ChatList().Lines().back().text, "<Guest> : hi");
    // "play" (not sent as chat): the base time goes to everyone and the game starts here.
    ime.Type("play");
    ime.chars.push_back(13);
    Step();
    EXPECT_EQ(net.said.size(), 1u);
    ASSERT_EQ(net.events.size(), 1u);
    EXPECT_EQ(net.events[0], znet::kEventPlay);
    Steps(3);
    EXPECT_EQ(Title(), nullptr);
    EXPECT_EQ(Parser()->CurrentPhase(), ZObjNetParser::kGame);
    EXPECT_STREQ(Global("$GameStatus")->Text(), "New"); // "_test.Init" opened the school
    EXPECT_EQ(Global("$InGame")->intValue, 1);
    EXPECT_NE(scene->FindObject("유저"), nullptr);
}

TEST_F(LobbyScreens, TheChatLineReadsTheImeOnlyInTheRoom) {
    // On the name screen the field gets what is typed, not the chat line.
    Walk({{5, ZObjTitle::StoryMode}, {11, ZObjTitle::Difficulty}, {16, ZObjTitle::NameEntry}});
    ClickItem(21);
    const std::string before = Title()->FamilyName();
    ime.Type("k");
    Step();
    EXPECT_EQ(Title()->FamilyName(), before + "k");
    EXPECT_STREQ(Title()->ChatLine(), "");
}

TEST_F(LobbyScreens, GameStartMessageCreatesThePlayerAndCamera) {
    OpenLan();
    ClickItem(73);
    scene->SendMessage("메뉴", "게임시작", "");
    Steps(2);
    EXPECT_EQ(Title(), nullptr);
    EXPECT_NE(scene->FindObject("유저"), nullptr);
    EXPECT_NE(scene->FindObject("카메라"), nullptr);
}

// The chat line over typed codes of every kind.
TEST(TitleChatLine, EditsAndStops) {
    struct Case {
        std::vector<int32_t> codes;
        const char* before;
        const char* after;
        ZTitleChatLine::Result result;
    };
    const int32_t bam = 0xE3B9 & 0xFFFF; // a two-byte code, lead byte low
    const std::string bamText{char(0xB9), char(0xE3)};
    const Case cases[] = {
        {{'a', 'B', '1', ' '}, "", "aB1 ", ZTitleChatLine::Result::None},
        {{'a', 13, 'b'}, "x", "xa", ZTitleChatLine::Result::Send}, // typed, then sent
        {{'y', 13}, "pla", "play", ZTitleChatLine::Result::Play},
        {{'c', 8}, "ab", "ab", ZTitleChatLine::Result::None},
        {{13}, "", "", ZTitleChatLine::Result::None},         // nothing to send
        {{13}, "play", "play", ZTitleChatLine::Result::Play}, // the line stays
        {{8}, "ab", "a", ZTitleChatLine::Result::None},
        {{8}, "", "", ZTitleChatLine::Result::None},
        {{'a', 27, 'b'}, "", "a", ZTitleChatLine::Result::None}, // Escape ends the reading
        {{96, 'b'}, "", "", ZTitleChatLine::Result::None},
        {{127, 1, 31, -5, '`'}, "", "", ZTitleChatLine::Result::None}, // dropped codes
        {{0x80}, "", "", ZTitleChatLine::Result::None},                // a lead byte alone
        {{0x4180}, "", "", ZTitleChatLine::Result::None},              // 0x80 leads nothing
    };
    for (const Case& c : cases) {
        ZTitleChatLine line;
        line.Feed(reinterpret_cast<const int32_t*>(""), 0);
        int32_t seed[256];
        size_t n = 0;
        for (const char* p = c.before; *p; ++p)
            seed[n++] = static_cast<unsigned char>(*p);
        line.Feed(seed, n);
        EXPECT_EQ(line.Feed(c.codes.data(), c.codes.size()), c.result) << c.before;
        EXPECT_STREQ(line.Text(), c.after) << c.before;
    }
    // A two-byte character goes in lead byte first and out whole.
    ZTitleChatLine line;
    const int32_t typed[] = {'a', bam};
    line.Feed(typed, 2);
    EXPECT_EQ(std::string(line.Text()), "a" + bamText);
    const int32_t erase[] = {8};
    line.Feed(erase, 1);
    EXPECT_STREQ(line.Text(), "a");
}

TEST(TitleChatLine, StopsAt126BytesAndShowsItsLast63FromACharacterBoundary) {
    ZTitleChatLine line;
    std::vector<int32_t> codes(125, 'x');
    line.Feed(codes.data(), codes.size());
    EXPECT_EQ(line.Length(), 125u);
    const int32_t one[] = {'y'};
    line.Feed(one, 1);
    EXPECT_EQ(line.Length(), 126u);
    line.Feed(one, 1);
    EXPECT_EQ(line.Length(), 126u); // takes no more
    // A two-byte character that would not fit is dropped whole.
    ZTitleChatLine wide;
    std::vector<int32_t> fill(125, 'x');
    wide.Feed(fill.data(), fill.size());
    const int32_t bam[] = {0xE3B9};
    wide.Feed(bam, 1);
    EXPECT_EQ(wide.Length(), 125u);
    // The shown tail: at most 63 bytes, never starting inside a character.
    ZTitleChatLine korean;
    std::vector<int32_t> many(50, 0xE3B9);
    korean.Feed(many.data(), many.size());
    EXPECT_EQ(korean.Length(), 100u);
    const size_t shown = std::strlen(korean.Shown());
    EXPECT_LE(shown, 63u);
    EXPECT_EQ(shown % 2, 0u);
}

TEST(TitleChatLine, CodesOfAnyValueKeepTheLineWholeAndBounded) {
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        ZTitleChatLine line;
        std::vector<int32_t> codes(1 + random() % 300);
        for (int32_t& c : codes)
            c = static_cast<int32_t>(random());
        for (size_t at = 0; at < codes.size(); at += 17)
            line.Feed(codes.data() + at, std::min<size_t>(17, codes.size() - at));
        ASSERT_LE(line.Length(), 126u);
        // Every byte above 127 is the lead of a pair: the line is whole characters.
        const auto* p = reinterpret_cast<const unsigned char*>(line.Text());
        for (size_t i = 0; i < line.Length(); ++i)
            if (p[i] >= 0x80) {
                ASSERT_LT(i + 1, line.Length());
                ++i;
            }
        ASSERT_LE(std::strlen(line.Shown()), 63u);
    }
}

} // namespace

namespace {

// The three screens drawn by the software rasteriser, compared pixel for pixel with the
// pictures kept beside this test (DUSK_WRITE_PICTURES=1 writes them anew, to be looked at).
class LobbyPictures : public LobbyScreens {
  protected:
    LobbyPictures() : device(640, 480) { soft = &device; }

    // The frame as 8-bit RGB rows.
    std::vector<uint8_t> Rgb() {
        const uint16_t* pixels = device.Pixels();
        ZPixelLayout layout;
        std::vector<uint8_t> out;
        out.reserve(640 * 480 * 3);
        for (int i = 0; i < 640 * 480; ++i)
            for (auto channel : {ZPixelLayout::Red, ZPixelLayout::Green, ZPixelLayout::Blue})
                out.push_back(static_cast<uint8_t>(layout.Wide(pixels[i], channel)));
        return out;
    }
    // The RGB rows of a picture that SavePng wrote (one IDAT stream, rows unfiltered).
    static bool ReadOwnPng(const std::string& path, std::vector<uint8_t>& rgb) {
        const std::string bytes = ReadFile(path);
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
        if (bytes.size() < 8 || std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) != 0)
            return false;
        std::vector<uint8_t> packed;
        for (size_t at = 8; at + 12 <= bytes.size();) {
            const uint32_t length = uint32_t(p[at]) << 24 | uint32_t(p[at + 1]) << 16 |
                                    uint32_t(p[at + 2]) << 8 | p[at + 3];
            if (length > bytes.size() - at - 12)
                return false;
            if (std::memcmp(p + at + 4, "IDAT", 4) == 0)
                packed.insert(packed.end(), p + at + 8, p + at + 8 + length);
            at += 12 + length;
        }
        std::vector<uint8_t> raw(480 * (640 * 3 + 1));
        uLongf size = raw.size();
        if (uncompress(raw.data(), &size, packed.data(), packed.size()) != Z_OK ||
            size != raw.size())
            return false;
        rgb.clear();
        for (int y = 0; y < 480; ++y) {
            const uint8_t* row = raw.data() + size_t(y) * (640 * 3 + 1);
            if (row[0] != 0)
                return false;
            rgb.insert(rgb.end(), row + 1, row + 1 + 640 * 3);
        }
        return true;
    }
    void ExpectPicture(const char* name) {
        const std::string file = std::string(name) + ".png";
        ASSERT_TRUE(softtest::SavePng(PictureDir() + "/" + file, device.Pixels(), 640, 480));
        const std::string reference = SourceDir() + "/tests/game/pictures/" + file;
        if (const char* write = std::getenv("DUSK_WRITE_PICTURES"); write && *write == '1')
            ASSERT_TRUE(softtest::SavePng(reference, device.Pixels(), 640, 480));
        std::vector<uint8_t> expected;
        ASSERT_TRUE(ReadOwnPng(reference, expected)) << reference;
        const std::vector<uint8_t> drawn = Rgb();
        size_t differing = 0;
        for (size_t i = 0; i < drawn.size(); ++i)
            differing += drawn[i] != expected[i];
        EXPECT_EQ(differing, 0u) << name << ": see " << PictureDir() << "/" << file;
    }

    ZSoftwareDevice device;
};

TEST_F(LobbyPictures, TheThreeScreensAsDrawn) {
    OpenLan();
    MoveTo(600, 20);
    Steps(60);
    ExpectPicture("lobby_lan");
    ClickItem(72);
    MoveToItem(79);
    ime.Type("Night");
    MoveTo(600, 20);
    Steps(60);
    ExpectPicture("lobby_host");
    ClickItem(83);
    // Two players in the list, a line each way in the chat list, a line being typed.
    for (uint32_t id : {1u, 2u}) {
        ZNetPlayer p;
        p.kind = znet::kPlayerInSession;
        p.id = id;
        p.host = id == 1;
        p.remote = id == 2;
        std::strcpy(p.name, id == 1 ? "Host" : "Guest");
        net.PushPlayer(p);
    }
    ime.Type("hello");
    ime.chars.push_back(13);
    Step();
    Title()->AddLobbyChat("<Guest> : 안녕하세요");
    ime.Type("play soon");
    MoveTo(600, 20);
    Steps(60);
    ExpectPicture("lobby_room");
}

} // namespace

namespace {

// Menu files whose lobby rows are absurd: the screens draw what they can and nothing breaks.
TEST_F(LobbyScreens, AbsurdLobbyRowsInTheMenuFilesBreakNothing) {
    namespace fs = std::filesystem;
    const std::string menu = dir.File("data/misc/menu/");
    const std::string longName(300, 'n');
    const std::string longText(1000, 'x');
    std::string rectsText = "111\n";
    for (int32_t i = 0; i < 111; ++i) {
        const ZMenuRects::Rect* r = rects.At(i);
        std::string row = std::to_string(i) + " ";
        switch (i) {
            case 69:
                row += "lanconBox1 999999999 -999999999 -5 2147483647";
                break;
            case 71:
                row += "lancondragbox 0 0 0 0";
                break;
            case 74:
                row += longName + " 1 2 3 4";
                break;
            case 75:
                row += "lanwindoline -2147483648 2147483647 2147483647 -2147483648";
                break;
            case 110:
                row += "loadbox8 x y z w";
                break; // a table ends at a bad row
            case 84:
                row += "chatbox1";
                break;
            case 85:
                row += "chatbox2 -100000 -100000 1000000 1000000";
                break;
            default:
                row += std::string(r ? r->name : "spare") + " " +
                       std::to_string(int(r ? r->rect.x : 0)) + " " +
                       std::to_string(int(r ? r->rect.y : 0)) + " " +
                       std::to_string(int(r ? r->rect.width : 0)) + " " +
                       std::to_string(int(r ? r->rect.height : 0));
        }
        rectsText += row + "\n";
    }
    const std::string textsText = "4\n0 lanconpage_txt_doc1 1e30 -1e30 large " + longText +
                                  "\n1 lanconpage_txt_doc2 nan inf small \xB9\n"
                                  "2 crehopage_txt_doc1 10 10 " +
                                  longName +
                                  " y\n"
                                  "3 " +
                                  longName + " 1 1 small z\n";
    const std::string titlesText = "2\n0 laconnect 1e9 1e9 title " + longText +
                                   "\n1 multigamerd -1 -1 " + longName + " \xB9\xE3\xB9\n";
    for (const auto& [file, text] :
         {std::pair{"menurect.ini", rectsText}, std::pair{"menutxt.ini", textsText},
          std::pair{"mtitle.ini", titlesText}}) {
        fs::remove(menu + file);
        ASSERT_TRUE(WriteFile(menu + file, text));
    }
    // A title made now reads them; the three screens run a while each.
    scene->DeleteObject(Title(), true);
    RunCommands(scene.get(), "create ZObjTitle \"\" as 메뉴");
    rects.Load((menu + "menurect.ini").c_str());
    OpenLan();
    Steps(30);
    ClickItem(72);
    Steps(30);
    EXPECT_EQ(ZObjTitle::CurrentScreen(), ZObjTitle::LobbyHost);
    ime.Type("abc");
    ClickItem(83);
    EXPECT_EQ(ZObjTitle::CurrentScreen(), ZObjTitle::LobbyRoom);
    std::string bytes;
    for (int32_t c = 1; c < 600; ++c)
        ime.chars.push_back(c * 7919);
    Steps(30);
    EXPECT_LE(std::strlen(Title()->ChatLine()), 126u);
}

} // namespace
