/*
 * Runs a multiplayer session over ENet in which one player is the host and the others each hold a
 * single connection to it. Receive drives a running session: it answers discovery queries,
 * services ENet and turns packets into queued events, chats, states and players, which the game
 * drains with the Pop methods. The host relays what joiners send, while a joiner sends to its host
 * alone. The calls build on one another: ListConnections, then ConnectTcpIp, then HostSession or
 * JoinSession, with FindSessions supplying the labels to join by. A nonzero localPlayerId marks
 * membership of a session.
 */
#include "net/ZNetDevice.h"

#include <enet/enet.h>

#include <cstdio>
#include <cstring>

#include "devices/ZDeviceManager.h"
#include "foundation/ZByteReader.h"
#include "foundation/ZText.h"
#include "platform/ZClock.h"

namespace {

// ENet keeps process-wide socket state; every device holds one reference to it.
int32_t gEnetUsers = 0;

// Only the first user starts the library. A failed start leaves the count untouched, so a later
// call tries again.
bool EnetAcquire() {
    if (gEnetUsers == 0 && enet_initialize() != 0)
        return false;
    ++gEnetUsers;
    return true;
}

void EnetRelease() {
    if (gEnetUsers > 0 && --gEnetUsers == 0)
        enet_deinitialize();
}

constexpr size_t kMaxPacket = 1024;            // every message of the game is far smaller
constexpr int32_t kMaxEventsPerReceive = 4096; // a flood cannot hold the frame forever
constexpr size_t kMaxSessions = 64;
constexpr uint32_t kQueryIntervalMs = 1000;
constexpr uint32_t kSessionForgetMs = 5000;
constexpr uint32_t kPeerTimeoutMinimumMs = 5000;
constexpr uint32_t kPeerTimeoutMaximumMs = 15000;

// Splits at the last colon: text without one takes the default port, while a colon followed by
// nothing, by trailing characters or by a number outside 1 to 65535 is refused. The host part must
// hold 1 to 63 characters to fit the buffer with its terminator.
bool ParseAddress(const char* text, ENetAddress& out, uint16_t defaultPort) {
    char host[64];
    const char* colon = std::strrchr(text, ':');
    size_t length = colon ? static_cast<size_t>(colon - text) : std::strlen(text);
    if (length == 0 || length >= sizeof host)
        return false;
    std::memcpy(host, text, length);
    host[length] = '\0';
    out.port = defaultPort;
    if (colon) {
        char* end = nullptr;
        unsigned long port = std::strtoul(colon + 1, &end, 10);
        if (!end || *end || port == 0 || port > 65535)
            return false;
        out.port = static_cast<uint16_t>(port);
    }
    // Numbers only: joining never waits on a name lookup.
    return enet_address_set_host_ip(&out, host) == 0;
}

// ENet takes the packet only when the send succeeds.
bool SendPacket(ENetPeer* peer, uint8_t channel, const uint8_t* bytes, size_t size,
                uint32_t flags) {
    // ENet copies the bytes here, so callers may pass buffers on their stack.
    ENetPacket* packet = enet_packet_create(bytes, size, flags);
    if (!packet)
        return false;
    // Refused when the peer is not connected or the packet exceeds the host's maximum size; the
    // packet then still belongs to us.
    if (enet_peer_send(peer, channel, packet) != 0) {
        enet_packet_destroy(packet);
        return false;
    }
    return true;
}

// The player id sits in the peer's data pointer itself, not behind it; OnConnect puts it there.
// Zero means a peer that has not been given an id.
uint32_t PeerId(ENetPeer* peer) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(peer->data));
}

} // namespace

// The ENet objects of one session, owned by the device.
struct ZNetTransport {
    ENetHost* host = nullptr;
    ENetPeer* hostPeer = nullptr;            // a joined player's connection to the host
    ENetSocket discovery = ENET_SOCKET_NULL; // the host's answering socket
    ENetSocket query = ENET_SOCKET_NULL;     // a searching player's socket
    struct Player {
        uint32_t id = 0;
        char name[znet::kPlayerNameSize] = {};
    };
    Player names[znet::kMaxPlayers]; // the host's record of who is in the session

    // Destroying the host also frees its peers, so hostPeer is borrowed and must not be used once
    // the transport is gone.
    ~ZNetTransport() {
        if (discovery != ENET_SOCKET_NULL)
            enet_socket_destroy(discovery);
        if (query != ENET_SOCKET_NULL)
            enet_socket_destroy(query);
        if (host)
            enet_host_destroy(host);
    }
    // Id 0 marks a free record, so Named(0) finds room for a new player.
    Player* Named(uint32_t id) {
        for (Player& p : names)
            if (p.id == id)
                return &p;
        return nullptr;
    }
    void Remember(uint32_t id, const char* name) {
        Player* p = Named(id);
        if (!p)
            p = Named(0);
        if (p) {
            p->id = id;
            ZCopyText(p->name, sizeof p->name, name);
        }
    }
    ENetPeer* PeerOf(uint32_t id) {
        if (!host)
            return nullptr;
        for (size_t i = 0; i < host->peerCount; ++i) {
            ENetPeer* peer = &host->peers[i];
            if (peer->state == ENET_PEER_STATE_CONNECTED && PeerId(peer) == id)
                return peer;
        }
        return nullptr;
    }
};

ZNetDevice::ZNetDevice() = default;

// Shutdown comes before the release so that hosts and sockets are destroyed while ENet is still
// running.
ZNetDevice::~ZNetDevice() {
    connections.clear();
    sessions.clear();
    if (initialised)
        Shutdown();
    if (transportUp)
        EnetRelease();
}

const char* ZNetDevice::GetName() {
    return "DirectPlay";
}
const char* ZNetDevice::GetModeList() {
    return "";
}
ZMessageHook* ZNetDevice::GetMessageHook() {
    return nullptr;
}

// A null name keeps the name already set, which is how ListConnections initialises the device on
// demand.
bool ZNetDevice::Init(const char* name) {
    if (!Transport())
        return false;
    initialised = true;
    if (name)
        ZCopyText(localName, sizeof localName, name);
    return true;
}

// Takes at most one ENet reference per device and holds it until the destructor; Shutdown leaves
// it in place, so a device can be started again without restarting the library.
bool ZNetDevice::Transport() {
    if (!transportUp)
        transportUp = EnetAcquire();
    return transportUp;
}

void ZNetDevice::Shutdown() {
    if (transport && transport->host) {
        // The immediate disconnect also resets the peer, so the loop below finds a joiner's host
        // peer no longer connected and does not notify it twice.
        if (transport->hostPeer)
            enet_peer_disconnect_now(transport->hostPeer, 0);
        for (size_t i = 0; i < transport->host->peerCount; ++i)
            if (transport->host->peers[i].state == ENET_PEER_STATE_CONNECTED)
                enet_peer_disconnect_now(&transport->host->peers[i], 0);
        enet_host_flush(transport->host);
    }
    transport.reset();
    localPlayerId = 0;
    hostPlayerId = 0;
    connected = false;
    initialised = false;
}

bool ZNetDevice::ListConnections() {
    if (!initialised && !Init(nullptr))
        return false;
    connections.clear();
    // UDP through ENet stands in for the TCP/IP provider; the others do not exist here.
    ZNetConnection tcp;
    ZCopyText(tcp.name, sizeof tcp.name, "TCP/IP");
    tcp.available = true;
    connections.push_back(tcp);
    for (const char* name : {"IPX", "Serial"}) {
        ZNetConnection other;
        ZCopyText(other.name, sizeof other.name, name);
        connections.push_back(other);
    }
    hasTcpIp = hasIpx = hasSerial = false;
    for (const ZNetConnection& c : connections) {
        if (!c.available)
            continue;
        if (std::strstr(c.name, "TCP"))
            hasTcpIp = true;
        else if (std::strstr(c.name, "IPX"))
            hasIpx = true;
        else if (std::strstr(c.name, "Serial"))
            hasSerial = true;
    }
    return hasTcpIp || hasIpx;
}

bool ZNetDevice::ConnectTcpIp() {
    if (!hasTcpIp || !localName[0])
        return false;
    transport.reset();
    connected = Transport();
    return connected;
}

// No IPX or serial transport exists on this system.
bool ZNetDevice::ConnectIpx() {
    return false;
}
bool ZNetDevice::ConnectSerial() {
    return false;
}

bool ZNetDevice::HasTcpIp() {
    return hasTcpIp;
}
bool ZNetDevice::HasIpx() {
    return hasIpx;
}
bool ZNetDevice::HasSerial() {
    return hasSerial;
}
bool ZNetDevice::IsHost() {
    return isHost;
}
int32_t ZNetDevice::SessionCount() {
    return static_cast<int32_t>(sessions.size());
}

// Labels are numbered from 1: n = 1 reads sessions[0], and 0 or a number past the count gives
// null. The pointer lasts until FindSessions rebuilds the list.
const char* ZNetDevice::SessionLabel(int32_t n) {
    if (n <= 0 || n > SessionCount())
        return nullptr;
    return sessions[static_cast<size_t>(n - 1)].label;
}

uint16_t ZNetDevice::SessionPort() const {
    return transport && transport->host && isHost ? transport->host->address.port : 0;
}

// The host counts itself plus its connected peers, so two peers give 3. A joiner has no view of
// the others through ENet and reports 1.
int32_t ZNetDevice::PlayerCount() const {
    if (!transport || !transport->host || !localPlayerId)
        return 0;
    int32_t count = 1;
    if (isHost)
        for (size_t i = 0; i < transport->host->peerCount; ++i)
            if (transport->host->peers[i].state == ENET_PEER_STATE_CONNECTED)
                ++count;
    return count;
}

uint64_t ZNetDevice::TransportBytesSent() const {
    return transport && transport->host ? transport->host->totalSentData : 0;
}

uint32_t ZNetDevice::TransportLowestRoundTripMs() const {
    return transport && transport->hostPeer ? transport->hostPeer->lowestRoundTripTime : 0;
}

uint32_t ZNetDevice::TransportRoundTripMs() const {
    return transport && transport->hostPeer ? transport->hostPeer->roundTripTime : 0;
}

// Can be called every frame: each call collects what has arrived, while a query goes out at most
// once a second. True means the search is running, even with an empty list.
bool ZNetDevice::FindSessions() {
    if (!(hasTcpIp || hasIpx) || !connected)
        return false;
    if (!transport)
        transport = std::make_unique<ZNetTransport>();
    if (transport->query == ENET_SOCKET_NULL) {
        transport->query = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        if (transport->query == ENET_SOCKET_NULL)
            return false;
        // The socket must not block, since ReadAnswers reads until nothing is left. Broadcast
        // permission is needed for the query to reach a broadcast address.
        enet_socket_set_option(transport->query, ENET_SOCKOPT_NONBLOCK, 1);
        enet_socket_set_option(transport->query, ENET_SOCKOPT_BROADCAST, 1);
    }
    const uint32_t now = ZTimeGetTime();
    // Unsigned subtraction survives the clock's wrap: with now = 100 and lastQuery = 4294967000
    // the difference is 396, so no new query is due.
    if (!queried || now - lastQuery >= kQueryIntervalMs) {
        ENetAddress to;
        if (!ParseAddress(settings.queryAddress, to, settings.discoveryPort))
            return false;
        to.port = settings.discoveryPort;
        uint8_t bytes[zquery::kQuerySize];
        ENetBuffer buffer{bytes, ZEncodeSessionQuery(bytes)};
        enet_socket_send(transport->query, &to, &buffer, 1);
        lastQuery = now;
        queried = true;
    }
    ReadAnswers();
    sessions.clear();
    for (const ZNetSession& s : answers)
        if (now - s.seen < kSessionForgetMs)
            sessions.push_back(s);
    return true;
}

void ZNetDevice::ReadAnswers() {
    // One spare byte lets a datagram just too long show its excess in the received length.
    uint8_t bytes[zquery::kAnswerSize + 1];
    for (int32_t i = 0; i < 256; ++i) {
        ENetAddress from;
        ENetBuffer buffer{bytes, sizeof bytes};
        int received = enet_socket_receive(transport->query, &from, &buffer, 1);
        if (received <= 0)
            break;
        ZSessionAnswer answer;
        if (!ZDecodeSessionAnswer({bytes, static_cast<size_t>(received)}, answer))
            continue;
        ZNetSession* session = nullptr;
        // An address and game port identify a session, so repeated answers refresh one entry
        // instead of adding more.
        for (ZNetSession& s : answers)
            if (s.address == from.host && s.port == answer.gamePort)
                session = &s;
        if (!session) {
            if (answers.size() >= kMaxSessions)
                continue;
            answers.emplace_back();
            session = &answers.back();
        }
        session->address = from.host;
        session->port = answer.gamePort;
        session->seen = ZTimeGetTime();
        // Ten bytes make up the identifier: four of the host's instance value, four of its
        // address, two of its port, each in memory order.
        std::memcpy(session->instance, &answer.instance, 4);
        std::memcpy(session->instance + 4, &from.host, 4);
        std::memcpy(session->instance + 8, &answer.gamePort, 2);
        char label[znet::kSessionLabelSize];
        char name[zquery::kNameSize];
        ZCopyText(name, sizeof name, answer.name);
        // The counts are formatted first to learn their length. Were the label 32 bytes, " (2/8)"
        // would take 6 and leave 32 - 1 - 6 = 25 for the name; this sum is what keeps the copies
        // below within the label.
        std::snprintf(label, sizeof label, " (%d/%d)", answer.players, answer.maxPlayers);
        // The counts always show: the name gives way on a character boundary.
        size_t room = sizeof label - 1 - std::strlen(label);
        size_t keep = ZCp949Fit(name, std::strlen(name), room);
        std::memcpy(session->label, name, keep);
        std::strcpy(session->label + keep, label);
    }
}

bool ZNetDevice::HostSession() {
    if (!(hasTcpIp || hasIpx) || !connected || !sessionName[0])
        return false;
    isHost = true;
    // The new transport is built aside: an early return destroys the half-made one and leaves the
    // current one in place.
    auto t = std::make_unique<ZNetTransport>();
    ENetAddress bind;
    if (!ParseAddress(settings.bindAddress, bind, settings.gamePort))
        return false;
    bind.port = settings.gamePort;
    // One peer fewer than the player limit, because the host plays without a connection. The two
    // zeros leave bandwidth unlimited.
    t->host = enet_host_create(&bind, znet::kMaxPlayers - 1, znet::kChannelCount, 0, 0);
    if (!t->host)
        return false;
    t->host->maximumPacketSize = kMaxPacket;
    t->discovery = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (t->discovery != ENET_SOCKET_NULL) {
        enet_socket_set_option(t->discovery, ENET_SOCKOPT_NONBLOCK, 1);
        enet_socket_set_option(t->discovery, ENET_SOCKOPT_REUSEADDR, 1);
        ENetAddress d = bind;
        d.port = settings.discoveryPort;
        if (enet_socket_bind(t->discovery, &d) != 0) {
            std::fprintf(stderr,
                         "network: the discovery port %u is taken; players can join by "
                         "address only\n",
                         settings.discoveryPort);
            enet_socket_destroy(t->discovery);
            t->discovery = ENET_SOCKET_NULL;
        }
    }
    transport = std::move(t);
    sessionInstance = ZTimeGetTime() ^ 0x5a17c3e9u;
    // The host is 1 and joiners count up from 2, since 0 stands for no player. The local id must
    // be set before Announce, where PushPlayer uses it to tell local from remote.
    localPlayerId = 1;
    hostPlayerId = localPlayerId;
    nextPlayerId = 2;
    transport->Remember(localPlayerId, localName);
    Announce();
    return true;
}

bool ZNetDevice::JoinSession(const char* text) {
    if (!(hasTcpIp || hasIpx) || !connected || !text)
        return false;
    ENetAddress to{};
    const ZNetSession* chosen = nullptr;
    // The first label containing the text wins, so a partial name is enough and an empty text
    // takes the first session listed.
    for (const ZNetSession& s : sessions)
        if (std::strstr(s.label, text)) {
            chosen = &s;
            break;
        }
    if (chosen) {
        to.host = chosen->address;
        to.port = chosen->port;
    } else if (!ParseAddress(text, to, zquery::kDefaultGamePort)) {
        // A player may also type a host's address: digits and dots, with an optional port.
        return false;
    }
    isHost = false;
    auto t = std::make_unique<ZNetTransport>();
    t->host = enet_host_create(nullptr, 1, znet::kChannelCount, 0, 0);
    if (!t->host)
        return false;
    t->host->maximumPacketSize = kMaxPacket;
    t->hostPeer = enet_host_connect(t->host, &to, znet::kChannelCount, 0);
    if (!t->hostPeer)
        return false;
    enet_peer_timeout(t->hostPeer, 0, kPeerTimeoutMinimumMs, kPeerTimeoutMaximumMs);
    transport = std::move(t);
    // Cleared first because a nonzero id is the sign that the welcome arrived: OnPacket accepts
    // one only while it is zero, and the call below blocks until it is set or joinTimeoutMs has
    // passed.
    localPlayerId = 0;
    ServiceEvents(settings.joinTimeoutMs, true);
    if (!localPlayerId) {
        transport.reset();
        return false;
    }
    Announce();
    return true;
}

// Queues this player for the local game and sends the same record to the session. It needs
// localPlayerId and the transport in place, so HostSession and JoinSession call it last.
void ZNetDevice::Announce() {
    ZNetPlayer me;
    me.host = isHost ? 1 : 0;
    me.kind = znet::kPlayerInSession;
    me.id = localPlayerId;
    ZCopyText(me.name, sizeof me.name, localName);
    PushPlayer(me);
    SendPlayer(me);
}

// With no session this returns kOk; otherwise a pass that runs dry or reaches its event limit
// returns kNoMessages even when messages were queued, so read the queues, not the result.
int32_t ZNetDevice::Receive() {
    if (!transport || !transport->host)
        return znet::kOk;
    if (isHost && transport->discovery != ENET_SOCKET_NULL)
        ServiceDiscovery();
    return ServiceEvents(0, false);
}

int32_t ZNetDevice::ServiceEvents(uint32_t timeoutMs, bool untilWelcome) {
    const uint32_t start = ZTimeGetTime();
    for (int32_t handled = 0; handled < kMaxEventsPerReceive && transport && transport->host;) {
        uint32_t waited = ZTimeGetTime() - start;
        // While joining, the wait is what remains of the timeout, capped at 20 ms: with 3000
        // allowed, 100 ms gone leaves 2900 and waits 20, while 2990 gone waits 10. Outside joining
        // it is 0.
        uint32_t wait = untilWelcome && waited < timeoutMs ? timeoutMs - waited : 0;
        if (wait > 20)
            wait = 20;
        ENetEvent e;
        int got = enet_host_service(transport->host, &e, wait);
        if (got < 0)
            return znet::kSendFailed;
        if (got == 0) {
            if (untilWelcome && !localPlayerId && ZTimeGetTime() - start < timeoutMs)
                continue;
            return znet::kNoMessages;
        }
        ++handled;
        switch (e.type) {
            case ENET_EVENT_TYPE_CONNECT:
                OnConnect(e.peer);
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                OnDisconnect(e.peer);
                break;
            case ENET_EVENT_TYPE_RECEIVE:
                OnPacket(e.peer, e.channelID, e.packet->data, e.packet->dataLength);
                // ENet hands the received packet over, so it must be freed here; nothing may keep
                // a pointer into its data past this line.
                enet_packet_destroy(e.packet);
                break;
            default:
                break;
        }
        if (untilWelcome && localPlayerId)
            return znet::kOk;
    }
    return znet::kNoMessages;
}

void ZNetDevice::OnConnect(void* p) {
    auto* peer = static_cast<ENetPeer*>(p);
    if (!isHost) // the joiner's own connection to the host came up; the welcome follows
        return;
    if (PlayerCount() > znet::kMaxPlayers) {
        enet_peer_disconnect_now(peer, 0);
        return;
    }
    // A player silent for this long is gone, and its place free for another.
    enet_peer_timeout(peer, 0, kPeerTimeoutMinimumMs, kPeerTimeoutMaximumMs);
    // From here on this number is who the connection is, whatever its messages claim. Counting up
    // without reuse is what lets PushPlayer treat a late announcement of a departed id as stale.
    const uint32_t id = nextPlayerId++;
    peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
    // Layout: type byte, the new player's id in bytes 1 to 4, the host's id in 5 to 8, low byte
    // first. Id 258 is written as 2, 1, 0, 0.
    uint8_t welcome[znet::kWelcomeSize] = {znet::kSessionWelcome};
    for (int i = 0; i < 4; ++i) {
        welcome[1 + i] = static_cast<uint8_t>(id >> (8 * i));
        welcome[5 + i] = static_cast<uint8_t>(localPlayerId >> (8 * i));
    }
    SendPacket(peer, znet::kChannelSession, welcome, sizeof welcome, ENET_PACKET_FLAG_RELIABLE);
}

void ZNetDevice::OnDisconnect(void* p) {
    auto* peer = static_cast<ENetPeer*>(p);
    if (!isHost) {
        // The host is gone: the session with it. Tell the game as the host would have.
        if (peer == transport->hostPeer && hostPlayerId) {
            ZNetPlayer left;
            left.kind = znet::kPlayerLeft;
            left.id = hostPlayerId;
            if (ZNetTransport::Player* named = transport->Named(hostPlayerId))
                ZCopyText(left.name, sizeof left.name, named->name);
            PushPlayer(left);
            transport->hostPeer = nullptr;
        }
        return;
    }
    // Taken before the slot is cleared: ENet reuses peer slots, and an old id must not linger in
    // one.
    const uint32_t id = PeerId(peer);
    peer->data = nullptr;
    if (!id)
        return;
    ZNetPlayer left;
    left.kind = znet::kPlayerLeft;
    left.id = id;
    // The departure carries the name from the host's record, which is then emptied to make room
    // for a later player.
    if (ZNetTransport::Player* named = transport->Named(id)) {
        ZCopyText(left.name, sizeof left.name, named->name);
        *named = {};
    }
    PushPlayer(left);
    SendPlayer(left);
}

void ZNetDevice::OnPacket(void* p, uint8_t channel, const uint8_t* data, size_t size) {
    auto* peer = static_cast<ENetPeer*>(p);
    if (channel == znet::kChannelSession) {
        // Only a joiner listens to the session channel, and only from its host.
        if (isHost || peer != transport->hostPeer || size != znet::kWelcomeSize ||
            data[0] != znet::kSessionWelcome || localPlayerId)
            return;
        ZByteReader r(data, size);
        r.Skip(1);
        localPlayerId = r.U32();
        hostPlayerId = r.U32();
        return;
    }
    if (channel > znet::kChannelUnreliable)
        return;
    ZNetMessage m;
    if (!ZDecodeNetMessage({data, size}, m))
        return;
    if (!isHost) {
        if (peer != transport->hostPeer)
            return;
        // The host has already put every sender right; remember names for a lost host.
        if (m.type == znet::kTypePlayer && m.player.id == hostPlayerId)
            transport->Remember(m.player.id, m.player.name);
        Deliver(m, 0, channel, peer);
        return;
    }
    Deliver(m, PeerId(peer), channel, peer);
}

// On the host, realSender is the player the connection belongs to: every field naming a sender
// is set from it, and what only the host may say is dropped. Then the message is queued here when
// it is meant for the host, and relayed to the others.
void ZNetDevice::Deliver(const ZNetMessage& in, uint32_t realSender, uint8_t channel,
                         void* fromPeer) {
    ZNetMessage m = in;
    // What reaches a host comes from a joiner, and what reaches a joiner comes from its host, so
    // isHost also tells the direction.
    const bool fromClient = isHost;
    if (fromClient && !realSender)
        return;
    uint8_t bytes[znet::kLargestMessage];
    size_t size = 0;
    uint32_t target = 0;
    switch (m.type) {
        case znet::kTypeEvent:
            if (fromClient) {
                if (m.event.kind == znet::kEventTimeSync)
                    return;
                m.event.sender = realSender;
            }
            // The target counts only on the one-to-one channel. On a host with id 1, target 0 is
            // queued and relayed to the others, target 1 is queued and stops here, and target 3 is
            // passed to player 3 without being queued.
            target = channel == znet::kChannelToOne ? m.event.target : 0;
            if (!fromClient || target == 0 || target == localPlayerId)
                PushEvent(m.event);
            // Encoded again from the corrected copy, so that others receive the sender set above
            // and not the bytes as they came.
            size = ZEncodeNetMessage(m.event, bytes);
            break;
        case znet::kTypeChat:
            PushChat(m.chat);
            size = ZEncodeNetMessage(m.chat, bytes);
            break;
        case znet::kTypeState:
            if (fromClient)
                m.state.sender = realSender;
            PushState(m.state);
            size = ZEncodeNetMessage(m.state, bytes);
            break;
        case znet::kTypePlayer:
            if (fromClient) {
                // A player speaks for itself only; who has left is the host's to say.
                if (m.player.kind == znet::kPlayerLeft)
                    return;
                m.player.id = realSender;
                transport->Remember(realSender, m.player.name);
            }
            // Only the real host is ever marked as the host.
            m.player.host = (m.player.id == hostPlayerId) ? 1 : 0;
            PushPlayer(m.player);
            size = ZEncodeNetMessage(m.player, bytes);
            break;
        default:
            return;
    }
    if (!fromClient || target == localPlayerId)
        return;
    Forward(bytes, size, channel, target, fromPeer);
}

// Sends to one player when target is set, else to every welcomed peer but except, which keeps a
// relayed message from going back to its sender. A failed send to one peer does not stop the
// others.
void ZNetDevice::Forward(const uint8_t* bytes, size_t size, uint8_t channel, uint32_t target,
                         void* except) {
    const uint32_t flags = channel == znet::kChannelUnreliable ? 0 : ENET_PACKET_FLAG_RELIABLE;
    ENetHost* host = transport->host;
    for (size_t i = 0; i < host->peerCount; ++i) {
        ENetPeer* peer = &host->peers[i];
        if (peer == except || peer->state != ENET_PEER_STATE_CONNECTED || !PeerId(peer))
            continue;
        if (target && PeerId(peer) != target)
            continue;
        SendPacket(peer, channel, bytes, size, flags);
    }
}

bool ZNetDevice::SendRaw(const uint8_t* bytes, size_t size, uint8_t channel, uint32_t target) {
    if (!transport || !transport->host)
        return false;
    const uint32_t flags = channel == znet::kChannelUnreliable ? 0 : ENET_PACKET_FLAG_RELIABLE;
    // A joiner's target is not applied here: the message goes to the host, which reads the target
    // from the message itself and forwards it in Deliver.
    if (!isHost) {
        if (!transport->hostPeer || transport->hostPeer->state != ENET_PEER_STATE_CONNECTED)
            return false;
        if (!SendPacket(transport->hostPeer, channel, bytes, size, flags))
            return false;
    } else {
        Forward(bytes, size, channel, target, nullptr);
    }
    enet_host_flush(transport->host);
    return true;
}

int32_t ZNetDevice::SendEvent(uint8_t broadcast, ZNetEvent& m) {
    m.type = znet::kTypeEvent;
    // Ping and pong keep the caller's time, so only the sender is set; kinds not listed go out
    // with the sender and time the caller gave.
    switch (m.kind) {
        case znet::kEventPlay:
        case znet::kEventPlayerIn:
        case znet::kEventPlayerOut:
        case znet::kEventTimeRequest:
        case znet::kEventTimeSync:
            m.sender = localPlayerId;
            m.time = ZTimeGetTime();
            break;
        case znet::kEventPing:
        case znet::kEventPong:
            m.sender = localPlayerId;
            break;
        default:
            break;
    }
    if (!transport || !transport->host)
        return znet::kNoInterface;
    uint8_t bytes[znet::kLargestMessage];
    const size_t size = ZEncodeNetMessage(m, bytes);
    // Only a message that is not a broadcast and names a target goes one-to-one: broadcast 0 with
    // target 3 does, broadcast 1 with target 3 goes to all.
    const bool toOne = !broadcast && m.target != 0;
    const uint8_t channel = toOne ? znet::kChannelToOne : znet::kChannelToAll;
    return SendRaw(bytes, size, channel, toOne ? m.target : 0) ? znet::kOk : znet::kSendFailed;
}

// Goes out unreliably: a lost state is not resent, and ENet discards one that arrives after a
// newer packet on the channel. The time is this machine's clock.
int32_t ZNetDevice::SendState(ZNetState& m) {
    m.type = znet::kTypeState;
    m.sender = localPlayerId;
    m.time = ZTimeGetTime();
    if (!transport || !transport->host)
        return znet::kNoInterface;
    uint8_t bytes[znet::kLargestMessage];
    const size_t size = ZEncodeNetMessage(m, bytes);
    return SendRaw(bytes, size, znet::kChannelUnreliable, 0) ? znet::kOk : znet::kSendFailed;
}

int32_t ZNetDevice::SendChat(const char* line) {
    if (!transport || !transport->host)
        return znet::kNoInterface;
    ZNetChat m;
    char name[znet::kPlayerNameSize];
    ZCopyText(name, sizeof name, localName);
    // "<name> : line", the line cut on a character boundary so that the whole fits.
    int prefix = std::snprintf(m.text, sizeof m.text, "<%s> : ", name);
    if (prefix < 0)
        return znet::kSendFailed;
    // For a player named Bob the prefix "<Bob> : " is 8 characters, so the line gets the size of
    // the text less 8, terminator included.
    ZCopyText(m.text + prefix, sizeof m.text - static_cast<size_t>(prefix), line ? line : "");
    uint8_t bytes[znet::kLargestMessage];
    const size_t size = ZEncodeNetMessage(m, bytes);
    return SendRaw(bytes, size, znet::kChannelUnreliable, 0) ? znet::kOk : znet::kSendFailed;
}

int32_t ZNetDevice::SendPlayer(ZNetPlayer& m) {
    m.type = znet::kTypePlayer;
    if (!transport || !transport->host)
        return znet::kNoInterface;
    uint8_t bytes[znet::kLargestMessage];
    const size_t size = ZEncodeNetMessage(m, bytes);
    // A departure is said once: lost, it would leave the player in every list for good.
    const uint8_t channel =
        m.kind == znet::kPlayerLeft ? znet::kChannelToAll : znet::kChannelUnreliable;
    return SendRaw(bytes, size, channel, 0) ? znet::kOk : znet::kSendFailed;
}

// Reads at most 64 datagrams a call, so a burst cannot hold up the frame; the rest wait for the
// next Receive.
void ZNetDevice::ServiceDiscovery() {
    uint8_t bytes[zquery::kQuerySize + 1];
    for (int32_t i = 0; i < 64; ++i) {
        ENetAddress from;
        ENetBuffer buffer{bytes, sizeof bytes};
        int received = enet_socket_receive(transport->discovery, &from, &buffer, 1);
        if (received <= 0)
            return;
        if (!ZIsSessionQuery({bytes, static_cast<size_t>(received)}) ||
            !limiter.Allow(from.host, ZTimeGetTime()))
            continue;
        ZSessionAnswer answer;
        answer.gamePort = transport->host->address.port;
        answer.players = static_cast<uint8_t>(PlayerCount());
        answer.maxPlayers = znet::kMaxPlayers;
        answer.instance = sessionInstance;
        ZCopyText(answer.name, sizeof answer.name, sessionName);
        uint8_t out[zquery::kAnswerSize];
        ENetBuffer reply{out, ZEncodeSessionAnswer(answer, out)};
        enet_socket_send(transport->discovery, &from, &reply, 1);
    }
}

void ZNetDevice::ClearEvents() {
    events.Clear();
}
bool ZNetDevice::PopEvent(ZNetEvent& out) {
    return events.Pop(out);
}
void ZNetDevice::PushEvent(const ZNetEvent& e) {
    events.Push(e);
}

void ZNetDevice::ClearChats() {
    chats.Clear();
}
// The length doubles as the success flag: 0 means the queue was empty, which holds because
// PushChat turns empty texts away.
int32_t ZNetDevice::PopChat(ZNetChat& out) {
    if (!chats.Pop(out))
        return 0;
    return static_cast<int32_t>(std::strlen(out.text));
}
void ZNetDevice::PushChat(const ZNetChat& e) {
    ZNetChat c = e;
    c.text[sizeof c.text - 1] = '\0';
    // An empty text would read as an empty ring to whoever drains it.
    if (c.text[0])
        chats.Push(c);
}

void ZNetDevice::ClearStates() {
    states.Clear();
}
bool ZNetDevice::PopState(ZNetState& out) {
    return states.Pop(out);
}
void ZNetDevice::PushState(const ZNetState& e) {
    ZNetState s = e;
    if (s.sender == 0)
        s.sender = localPlayerId;
    states.Push(s);
}

void ZNetDevice::ClearPlayers() {
    players.Clear();
}
bool ZNetDevice::PopPlayer(ZNetPlayer& out) {
    return players.Pop(out);
}
bool ZNetDevice::Departed(uint32_t id) const {
    for (uint32_t d : departed)
        if (d == id && id != 0)
            return true;
    return false;
}

void ZNetDevice::PushPlayer(const ZNetPlayer& e) {
    ZNetPlayer p = e;
    p.remote = p.id != localPlayerId ? 1 : 0;
    p.name[sizeof p.name - 1] = '\0';
    if (p.kind == znet::kPlayerLeft) {
        // Ids are never given twice in a session: a late announcement of a departed player is
        // stale. The departure itself is queued even on a full ring, in place of the oldest
        // announcement, which comes again within a second.
        departed[departedNext] = p.id;
        departedNext = (departedNext + 1) % znet::kQueueSize;
        if (players.Count() >= znet::kQueueSize) {
            // Copies the ring without its first announcement: join A, leave B, join C becomes
            // leave B, join C, which frees one place for the new departure with the order kept.
            ZNetQueue<ZNetPlayer> kept;
            ZNetPlayer q;
            bool made = false;
            while (players.Pop(q)) {
                if (!made && q.kind != znet::kPlayerLeft)
                    made = true;
                else
                    kept.Push(q);
            }
            players = kept;
        }
        players.Push(p);
        return;
    }
    if (Departed(p.id))
        return;
    players.Push(p);
}

// Registering creates nothing; a device is made when the factory runs, and ENet starts only when
// Init or ConnectTcpIp first needs it.
void ZRegisterNetDevice() {
    ZSetNetworkFactory([]() -> ZNetDevice* { return new ZNetDevice(); });
}
