#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "net/ZNetMessages.h"
#include "ui/ZLobbyLink.h"
#include "ui/ZMessageList.h"
#include "world/ZObjBase.h"

class ZGlyphFont;
class ZInputDevice;
class ZNetDevice;

// A player in the session as the parser knows it.
struct ZNetPeer {
    uint8_t remote = 0;
    uint8_t host = 0;
    uint32_t id = 0;
    int32_t latency = 0;
    char name[znet::kPlayerNameSize] = {};
    ZNetState last;
    uint32_t arrival = 0;
    uint32_t figure = 0; // world id of the player's figure in a running game, 0 for none
};

// Gives the network messages their meaning in the game: the player list with latencies by ping,
// the base time shared with the host, chat, the local player's position, and the host's start of
// the game. Addressed by the lobby screens as "네트워크".
class ZObjNetParser : public ZObjBase, public ZLobbyLink {
  public:
    enum Phase : uint8_t {
        kInitial = 0,
        kMainMenu = 1,
        kSessionSearch = 2,
        kChatLobby = 3,
        kGame = 5
    };
    enum Gate { kGateChat, kGateState, kGatePing, kGatePlayers, kGateTimeSync, kGateCount };
    static constexpr int32_t kInputBytes = 128;
    // The class and model of another player's figure, named "유저" and the player's id.
    static constexpr const char* kFigureClass = "ZObjMultiUser";
    static constexpr const char* kFigureModel = "data/model/student/student.pet";

    static constexpr uint32_t kFontFlags = 0x20B00000; // depth test always, additive, no writes
    static constexpr uint32_t kFontColour = 0xFFFFFF00;
    static constexpr uint32_t kListColour = 0xCCCCCC00;
    static constexpr uint32_t kInputColour = 0xFFFFFFFF;

    ZObjNetParser();
    ~ZObjNetParser() override;

    ZObjBase* Create(const char* args) override;
    void Save(ZSaveText& out, const char* name) override;
    int32_t Message(const char* verb, const char* args) override;
    void Update(float dt) override;
    void Draw(ZView* view) override;

    // The devices default to the render scene's network device and the action map's IME.
    void SetDevices(ZNetDevice* net, ZInputDevice* ime);
    // A host with nobody at the keyboard: start the game once this many players are in the
    // lobby (0: only when told).
    void SetStartPlayers(int32_t count) { startPlayers = count; }

    bool Active() const { return active; }
    uint8_t CurrentPhase() const { return phase; }
    int32_t BaseOffset() const { return baseOffset; }
    uint32_t BaseTime() const;
    bool InputOpen() const { return inputOpen; }
    const char* InputLine() const { return inputLine; }
    const std::vector<ZNetPeer>& Peers() const { return peers; }
    const ZNetPeer* PeerById(uint32_t id) const;
    uint32_t LocalId() const;
    const ZMessageList& Chat() const { return chat; }
    float Clock() const { return clock; }

    // The title's lobby screens (ZObjNetParserLobby.cpp).
    bool LobbyFindSessions() override;
    int32_t LobbySessionCount() override;
    bool LobbyJoin(const char* text) override;
    bool LobbyHost() override;
    void LobbySendChat(const char* line) override;
    void LobbyTakeChats(ZMessageList& into) override;
    int32_t LobbyPlayerCount() const override;
    bool LobbyPlayer(int32_t index, const char*& name, int32_t& latency) const override;

  private:
    ZNetDevice* Net() const;
    ZInputDevice* Ime() const;
    bool GateOpen(Gate gate, uint32_t now);
    void StartGame();
    void DrainEvents(uint32_t now);
    void Ping(uint32_t now);
    void DrainChatIntoLobby();
    void DrainChat();
    void DrainStates();
    void SendOwnState(uint32_t now);
    void DrainPlayers(uint32_t now);
    void AnnouncePlayers(uint32_t now);
    void TimeSync(uint32_t now);
    void ChatInput(uint32_t now);
    int32_t LatencyOf(uint32_t id) const;
    void MoveFigure(ZNetPeer& peer, const ZNetState& s, uint32_t arrivalBase);
    void FollowFigures();
    void RemoveFigure(ZNetPeer& peer);
    void SetBaseOffset(int32_t offset, const char* why);
    ZNetDevice* LobbyDevice();

    bool active = false;
    uint8_t phase = kInitial;
    float clock = 0;
    int32_t baseOffset = 0;
    bool inputOpen = false;
    char inputLine[kInputBytes] = {};
    std::vector<ZNetPeer> peers;
    ZMessageList chat;
    uint32_t gates[kGateCount] = {};
    ZNetDevice* net = nullptr;
    ZInputDevice* ime = nullptr;
    bool devicesGiven = false;
    std::unique_ptr<ZGlyphFont> font;
    bool fontTried = false;
    int32_t startPlayers = 0;
};
