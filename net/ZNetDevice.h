#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "devices/ZDeviceBase.h"
#include "net/ZNetMessages.h"
#include "net/ZNetQueue.h"
#include "net/ZSessionQuery.h"

// Result codes of the receive and send operations; callers compare with them.
namespace znet {
constexpr int32_t kOk = 0;
constexpr int32_t kNoMessages = static_cast<int32_t>(0x887700BEu);
constexpr int32_t kNoInterface = static_cast<int32_t>(0x80004002u);
constexpr int32_t kOutOfMemory = static_cast<int32_t>(0x8007000Eu);
constexpr int32_t kSendFailed = static_cast<int32_t>(0x80004005u);

// ENet channels between a player and the host, which relays between players.
constexpr uint8_t kChannelToAll = 0;      // guaranteed, for every player
constexpr uint8_t kChannelToOne = 1;      // guaranteed, for the player named by the event's target
constexpr uint8_t kChannelUnreliable = 2; // chat, state and player messages, for every player
constexpr uint8_t kChannelSession = 3;    // the host's welcome: the joiner's player id
constexpr uint8_t kChannelCount = 4;

constexpr uint8_t kSessionWelcome = 0x80;
constexpr size_t kWelcomeSize = 9; // kind, the joiner's id, the host's id

constexpr size_t kLocalNameSize = 36;
constexpr size_t kSessionNameSize = 256;
constexpr size_t kConnectionNameSize = 128;
constexpr size_t kSessionLabelSize = 256;
} // namespace znet

// Where the device listens and where it looks for sessions.
struct ZNetSettings {
    // Address the host's sockets bind to; "0.0.0.0" for every interface.
    char bindAddress[64] = "0.0.0.0";
    uint16_t gamePort = zquery::kDefaultGamePort; // 0: any free port (tests)
    uint16_t discoveryPort = zquery::kDefaultDiscoveryPort;
    // Where FindSessions sends its query: the LAN screen sets the broadcast address; the default
    // stays on this machine.
    char queryAddress[64] = "127.0.0.1";
    // Set when the player chose the query's address: the LAN screen then keeps it.
    bool queryAddressChosen = false;
    uint32_t joinTimeoutMs = 3000;
};

struct ZNetConnection {
    char name[znet::kConnectionNameSize] = {};
    bool available = false;
};

struct ZNetSession {
    uint8_t instance[16] = {};
    char label[znet::kSessionLabelSize] = {};
    uint32_t address = 0; // network byte order, as ENet keeps it
    uint16_t port = 0;
    uint32_t seen = 0; // clock of the last answer
};

struct ZNetTransport;

// The game's network device: sessions of up to 16 players, one of whom hosts; four kinds of
// fixed-size messages, sorted on receipt into four rings that the game drains every frame.
// Players talk only to the host, which relays; every field naming a sender is set from the
// connection a message really came from, never from what the message says.
class ZNetDevice : public ZDeviceBase {
  public:
    ZNetDevice();
    ~ZNetDevice() override;                                     // 0
    const char* GetName() override;                             // 1
    const char* GetModeList() override;                         // 2
    ZMessageHook* GetMessageHook() override;                    // 3
    virtual bool Init(const char* name);                        // 4
    virtual void Shutdown();                                    // 5
    virtual int32_t Receive();                                  // 6
    virtual int32_t SendEvent(uint8_t broadcast, ZNetEvent& m); // 7
    virtual int32_t SendState(ZNetState& m);                    // 8
    virtual int32_t SendChat(const char* line);                 // 9
    virtual int32_t SendPlayer(ZNetPlayer& m);                  // 10
    virtual bool ListConnections();                             // 11
    virtual bool ConnectTcpIp();                                // 12
    virtual bool ConnectIpx();                                  // 13
    virtual bool ConnectSerial();                               // 14
    virtual bool FindSessions();                                // 15
    virtual bool HostSession();                                 // 16
    virtual bool JoinSession(const char* text);                 // 17
    virtual bool HasTcpIp();                                    // 18
    virtual bool HasIpx();                                      // 19
    virtual bool HasSerial();                                   // 20
    virtual bool IsHost();                                      // 21
    virtual int32_t SessionCount();                             // 22
    virtual const char* SessionLabel(int32_t n);                // 23
    virtual void ClearEvents();                                 // 24
    virtual bool PopEvent(ZNetEvent& out);                      // 25
    virtual void PushEvent(const ZNetEvent& e);                 // 26
    virtual void ClearChats();                                  // 27
    virtual int32_t PopChat(ZNetChat& out);                     // 28
    virtual void PushChat(const ZNetChat& e);                   // 29
    virtual void ClearStates();                                 // 30
    virtual bool PopState(ZNetState& out);                      // 31
    virtual void PushState(const ZNetState& e);                 // 32
    virtual void ClearPlayers();                                // 33
    virtual bool PopPlayer(ZNetPlayer& out);                    // 34
    virtual void PushPlayer(const ZNetPlayer& e);               // 35

    void SetSettings(const ZNetSettings& s) { settings = s; }
    const ZNetSettings& Settings() const { return settings; }
    uint32_t LocalPlayerId() const { return localPlayerId; }
    uint32_t HostPlayerId() const { return hostPlayerId; }
    const char* LocalName() const { return localName; }
    // The port the session's host listens on (the real one when settings asked for any).
    uint16_t SessionPort() const;
    int32_t PlayerCount() const;
    // ENet's smoothed round trip to the host, in milliseconds (0 without a connection).
    uint32_t TransportRoundTripMs() const;
    // The lowest round trip ENet saw on that connection, and every byte this game put on the
    // wire, headers, acknowledgements and resends included.
    uint32_t TransportLowestRoundTripMs() const;
    uint64_t TransportBytesSent() const;
    const std::vector<ZNetConnection>& Connections() const { return connections; }
    // A connect operation succeeded: sessions may be searched, hosted and joined.
    bool Connected() const { return connected; }

  private:
    bool Transport();
    void Announce();
    void Deliver(const ZNetMessage& m, uint32_t realSender, uint8_t channel, void* fromPeer);
    bool SendRaw(const uint8_t* bytes, size_t size, uint8_t channel, uint32_t target);
    void Forward(const uint8_t* bytes, size_t size, uint8_t channel, uint32_t target, void* except);
    void OnConnect(void* peer);
    void OnDisconnect(void* peer);
    void OnPacket(void* peer, uint8_t channel, const uint8_t* data, size_t size);
    void ServiceDiscovery();
    bool Departed(uint32_t id) const;
    void ReadAnswers();
    int32_t ServiceEvents(uint32_t timeoutMs, bool untilWelcome);

    ZNetSettings settings;
    bool initialised = false;
    bool transportUp = false;
    bool connected = false; // a connect operation succeeded: the DirectPlay object of old
    bool isHost = false;
    bool hasTcpIp = false, hasIpx = false, hasSerial = false;
    char localName[znet::kLocalNameSize] = "Bell";
    char sessionName[znet::kSessionNameSize] = "Test";
    uint32_t localPlayerId = 0;
    uint32_t hostPlayerId = 0;
    uint32_t nextPlayerId = 2;
    uint32_t sessionInstance = 0;
    std::vector<ZNetConnection> connections;
    std::vector<ZNetSession> sessions;
    std::vector<ZNetSession> answers; // every session heard of recently
    uint32_t lastQuery = 0;
    bool queried = false;
    std::unique_ptr<ZNetTransport> transport;
    ZQueryLimiter limiter;

    ZNetQueue<ZNetEvent> events;
    ZNetQueue<ZNetChat> chats;
    ZNetQueue<ZNetState> states;
    ZNetQueue<ZNetPlayer> players;
    uint32_t departed[znet::kQueueSize] = {}; // the latest players who left, by id
    int32_t departedNext = 0;
};

// Lets the device manager's CreateNetwork make this device.
void ZRegisterNetDevice();
