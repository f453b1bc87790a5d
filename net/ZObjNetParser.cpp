/*
 * Runs the game's side of a network session: it empties the device's queues, keeps the table of
 * players, moves the remote figures and sends the local player's chat and position along with
 * pings, player lists and times. Messages from scripts switch it on and choose the phase, and
 * Update does the work of the lobby or the game phase each frame, beginning with Receive. GateOpen
 * paces the regular sends by phase. Adding baseOffset to the local clock gives the base time that
 * the figures follow. Figures are kept as world ids and looked up anew at each use, as one may be
 * gone.
 */
#include "net/ZObjNetParser.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "devices/ZInputDevice.h"
#include "foundation/ZText.h"
#include "net/ZNetDevice.h"
#include "net/ZObjMultiUser.h"
#include "platform/ZClock.h"
#include "render/ZCurrentRenderer.h"
#include "render/ZRenderer.h"
#include "script/ZScriptParser.h"
#include "ui/ZActionMap.h"
#include "ui/ZGlyphFont.h"
#include "ui/ZLobbyChat.h"
#include "world/ZWorld.h"

namespace {

// Gate thresholds in milliseconds for the chat lobby and the game; -1 keeps a gate closed.
constexpr int64_t kLobbyGates[ZObjNetParser::kGateCount] = {0, -1, 100, 700, -1};
constexpr int64_t kGameGates[ZObjNetParser::kGateCount] = {0, 550, 750, 1000, 100000};

// Character queue codes that end a reading.
bool StopsReading(int32_t code) {
    // ChatInput acts on 8 (backspace), 13 (Enter) and 27 (Escape). The other three just end the
    // frame's reading and add nothing to the line.
    return code == 8 || code == 13 || code == 27 || code == 96 || code == 147 || code == 148;
}

constexpr int32_t kImeCharacters = 3;

// The last character of a CP949 line: two bytes when its last byte is 128 or more.
void RemoveLastCharacter(char* line) {
    size_t length = std::strlen(line);
    if (length == 0)
        return;
    // The length test keeps a lone high byte from cutting two bytes off a one-byte line, which
    // would wrap the index below zero.
    size_t cut = static_cast<unsigned char>(line[length - 1]) >= 0x80 && length >= 2 ? 2 : 1;
    line[length - cut] = '\0';
}

} // namespace

ZObjNetParser::ZObjNetParser() {
    chat.SetRect(20.0f, 40.0f, 210.0f, 200.0f);
    // Starting the gates at the present time makes each threshold pass once before its first send.
    const uint32_t now = ZTimeGetTime();
    for (uint32_t& g : gates)
        g = now;
}

ZObjNetParser::~ZObjNetParser() = default;

ZObjBase* ZObjNetParser::Create(const char* args) {
    auto* parser = new ZObjNetParser();
    // The lobby runs while the game is paused, and the others keep talking then too.
    parser->SetFlags(kFlagUpdate | kFlagUpdateWhenPaused, 0);
    return parser;
}

void ZObjNetParser::Save(ZSaveText& out, const char* name) {
    // Just a creation line is saved; the phase, the players and the clock offset are not.
    out.Format("Create ZObjNetParser \"\"%s%s\n", name ? " as " : "", name ? name : "");
}

void ZObjNetParser::SetDevices(ZNetDevice* netDevice, ZInputDevice* imeDevice) {
    net = netDevice;
    ime = imeDevice;
    // A separate flag, so that a null device given on purpose stays null and Net and Ime do not
    // fall back to the usual ones.
    devicesGiven = true;
}

ZNetDevice* ZObjNetParser::Net() const {
    if (devicesGiven)
        return net;
    ZRenderer* renderer = ZCurrentRenderer();
    return renderer ? renderer->net : nullptr;
}

ZInputDevice* ZObjNetParser::Ime() const {
    return devicesGiven ? ime : ZTheActionMap().Ime();
}

uint32_t ZObjNetParser::BaseTime() const {
    // The addition wraps modulo 2^32, so a negative offset works too: clock 1000 with offset -400
    // gives 600.
    return ZTimeGetTime() + static_cast<uint32_t>(baseOffset);
}

const ZNetPeer* ZObjNetParser::PeerById(uint32_t id) const {
    for (const ZNetPeer& p : peers)
        if (p.id == id)
            return &p;
    return nullptr;
}

uint32_t ZObjNetParser::LocalId() const {
    for (const ZNetPeer& p : peers)
        if (!p.remote)
            return p.id;
    // 0 stands for no local player in the table yet.
    return 0;
}

int32_t ZObjNetParser::LatencyOf(uint32_t id) const {
    const ZNetPeer* p = PeerById(id);
    // An unknown sender counts as having no delay, so a time message from it is taken as it
    // stands.
    return p ? p->latency : 0;
}

bool ZObjNetParser::GateOpen(Gate gate, uint32_t now) {
    const int64_t* table = phase == kChatLobby ? kLobbyGates
                           : phase == kGame    ? kGameGates
                                               : nullptr;
    // Phases other than lobby and game have no table, so their gates stay shut.
    if (!table || table[gate] < 0)
        return false;
    // The wrapped difference is read as signed, which carries it over the clock's overflow: from
    // 0xFFFFFFF0 to 0x10 is 32 ms. The absolute value makes a stored time ahead of now count as
    // well.
    const int64_t difference =
        std::llabs(static_cast<int64_t>(static_cast<int32_t>(now - gates[gate])));
    // The threshold itself is still too early: a gate of 100 stays shut at 100 ms and opens at
    // 101.
    if (difference <= table[gate])
        return false;
    // Passing a gate restarts its wait, so callers test it last, when the message is ready to go.
    gates[gate] = now;
    return true;
}

int32_t ZObjNetParser::Message(const char* verb, const char* args) {
    if (!verb)
        return 0;
    char word[64] = {};
    NextWord(args ? args : "", word);
    // Handled before the active test below, since otherwise nothing could switch a stopped parser
    // on again.
    if (std::strcmp(verb, "네트워크") == 0) {
        if (std::strcmp(word, "켬") == 0)
            active = true;
        else if (std::strcmp(word, "끔") == 0)
            active = false;
        return 0;
    }
    if (!active)
        return 0;
    if (std::strcmp(verb, "위치") == 0) {
        // An unknown word leaves the phase as it is. The game phase is not in this table because
        // it is entered through StartGame.
        static const struct {
            const char* word;
            Phase phase;
        } kPhases[] = {{"초기화", kInitial},
                       {"메인메뉴", kMainMenu},
                       {"세션찾기", kSessionSearch},
                       {"채팅로비", kChatLobby}};
        for (const auto& p : kPhases)
            if (std::strcmp(word, p.word) == 0)
                phase = p.phase;
    } else if (std::strcmp(verb, "게임시작") == 0) {
        StartGame();
    } else if (std::strcmp(verb, "SAY") == 0) {
        // The chat box's line (it shows the line itself): out to the others as chat.
        if (ZNetDevice* device = Net())
            if (args && *args && GateOpen(kGateChat, ZTimeGetTime()))
                device->SendChat(args);
    } else if (std::strcmp(verb, "기준시간설정") == 0) {
        if (ZNetDevice* device = Net()) {
            ZNetEvent e;
            e.kind = znet::kEventPlay;
            // Sent to everyone; a receiver still in its lobby starts its game on it, in
            // DrainEvents.
            device->SendEvent(1, e);
        }
    }
    return 0;
}

void ZObjNetParser::StartGame() {
    if (world) {
        if (auto* script = dynamic_cast<ZScriptParser*>(world->FindObject("ScriptParser")))
            script->RunScriptFunction("_test.Init", this);
        if (ZObjBase* title = world->FindObject("메뉴"))
            world->DeleteObject(title, false);
    }
    // Drawn in the main and the after pass from now on; it keeps its updates, without which
    // the game would stop hearing the others.
    SetFlags(kFlagDrawMain | kFlagDrawAfter, 1);
    phase = kGame;
    std::fprintf(stderr, "network: the game starts; players known here: %zu\n", peers.size());
}

void ZObjNetParser::Update(float dt) {
    clock += dt;
    if (!active)
        return;
    ZNetDevice* device = Net();
    if (!device)
        return;
    // Comes before the drains, which read what this call has put in the queues.
    device->Receive();
    const uint32_t now = ZTimeGetTime();
    if (phase == kChatLobby) {
        DrainEvents(now);
        Ping(now);
        DrainChatIntoLobby();
        DrainPlayers(now);
        AnnouncePlayers(now);
        // The phase is tested again because DrainEvents above may just have started the game. A
        // startPlayers of 0 turns the automatic start off.
        if (phase == kChatLobby && startPlayers > 0 && device->IsHost() &&
            static_cast<int32_t>(peers.size()) >= startPlayers) {
            // The others are told before this machine enters the game itself.
            Message("기준시간설정", "");
            Message("게임시작", "");
        }
    } else if (phase == kGame) {
        ChatInput(now);
        DrainEvents(now);
        Ping(now);
        DrainChat();
        DrainStates();
        SendOwnState(now);
        DrainPlayers(now);
        AnnouncePlayers(now);
        if (device->IsHost())
            TimeSync(now);
    }
}

void ZObjNetParser::DrainEvents(uint32_t now) {
    ZNetDevice* device = Net();
    ZNetEvent e;
    while (device->PopEvent(e)) {
        switch (e.kind) {
            case znet::kEventPlay:
                // Once the phase has moved on, a repeated start event does nothing, so the game is
                // not set up twice.
                if (phase == kChatLobby) {
                    // The host's clock is the session's: only the others set theirs by the start.
                    if (!device->IsHost())
                        SetBaseOffset(static_cast<int32_t>(LatencyOf(e.sender) + e.time - now),
                                      "start");
                    Message("게임시작", "");
                }
                break;
            case znet::kEventPing:
                if (e.target == LocalId()) {
                    // Copying the event keeps the asker's own send time in it, which the asker
                    // needs to measure the round trip on its own clock.
                    ZNetEvent answer = e;
                    answer.target = e.sender;
                    answer.kind = znet::kEventPong;
                    device->SendEvent(0, answer);
                }
                break;
            case znet::kEventPong:
                // Half the round trip is taken as the one-way delay: a ping sent at 1000 and
                // answered at 1080 gives 40 ms.
                for (ZNetPeer& p : peers)
                    if (p.id == e.sender)
                        p.latency = std::abs(static_cast<int32_t>(now - e.time)) / 2;
                break;
            case znet::kEventTimeRequest:
                if (device->IsHost()) {
                    ZNetEvent sync;
                    sync.target = e.sender;
                    sync.kind = znet::kEventTimeSync;
                    device->SendEvent(0, sync);
                }
                break;
            case znet::kEventTimeSync:
                // The sender's clock should now read its sent time plus the delay. With time 5000,
                // latency 40 and a local clock of 3000 the offset is 2040, and BaseTime gives
                // 5040.
                SetBaseOffset(static_cast<int32_t>(LatencyOf(e.sender) + e.time - now), "sync");
                break;
            default:
                break;
        }
    }
    device->ClearEvents();
}

void ZObjNetParser::Ping(uint32_t now) {
    for (const ZNetPeer& p : peers) {
        if (!p.remote)
            continue;
        if (!GateOpen(kGatePing, now))
            return;
        ZNetEvent ping;
        ping.target = p.id;
        ping.kind = znet::kEventPing;
        // The pong brings this time back, and it is compared with this same clock.
        ping.time = now;
        Net()->SendEvent(0, ping);
    }
}

void ZObjNetParser::DrainChatIntoLobby() {
    ZNetDevice* device = Net();
    // The lobby's chat is found under the menu's name. Without it the lines are still popped, and
    // so lost, rather than left to fill the queue.
    ZLobbyChat* lobby = world ? dynamic_cast<ZLobbyChat*>(world->FindObject("메뉴")) : nullptr;
    ZNetChat c;
    while (device->PopChat(c) > 0)
        if (lobby)
            lobby->AddLobbyChat(c.text);
    device->ClearChats();
}

void ZObjNetParser::DrainChat() {
    ZNetDevice* device = Net();
    ZNetChat c;
    while (device->PopChat(c) > 0) {
        // Control bytes of another player's text never reach the terminal.
        char shown[sizeof c.text];
        // The copy is for the terminal; the chat box below gets the text unchanged.
        ZCopyText(shown, sizeof shown, c.text);
        for (char& ch : shown)
            if (ch && static_cast<unsigned char>(ch) < 0x20)
                ch = '?';
        std::fprintf(stderr, "network: chat %s\n", shown);
        chat.AddText(c.text);
    }
    device->ClearChats();
}

void ZObjNetParser::DrainStates() {
    ZNetDevice* device = Net();
    const uint32_t now = ZTimeGetTime();
    ZNetState s;
    while (device->PopState(s)) {
        ZNetPeer* peer = nullptr;
        for (ZNetPeer& p : peers)
            if (p.id == s.sender)
                peer = &p;
        // A state from someone not yet in the table is dropped, as there is no entry to hold it.
        if (!peer)
            continue;
        const uint32_t sent = s.time;
        // A send time ahead of this clock: ours is behind the host's; ask it for the time.
        if (static_cast<int32_t>(s.time - now) > 0) {
            // Replaced by an estimate on this clock: at 5000 with latency 40 the state counts as
            // sent at 4960.
            s.time = now - static_cast<uint32_t>(peer->latency);
            for (const ZNetPeer& p : peers)
                if (p.host) {
                    ZNetEvent request;
                    request.target = p.id;
                    request.kind = znet::kEventTimeRequest;
                    device->SendEvent(0, request);
                    break;
                }
        }
        peer->last = s;
        peer->arrival = now;
        if (peer->remote && phase == kGame) {
            ZNetState owner = s;
            owner.time = sent; // the owner's own spacing, whatever the fix above made of it
            // The arrival is given in base time, the same clock FollowFigures hands to the
            // figures; mixing the two would shift a figure along its path.
            MoveFigure(*peer, owner, now + static_cast<uint32_t>(baseOffset));
        }
    }
    device->ClearStates();
    // Runs even when no state came, so the figures keep moving between messages, and after the
    // drain, so a new figure gets this frame's time too.
    FollowFigures();
}

void ZObjNetParser::SetBaseOffset(int32_t offset, const char* why) {
    baseOffset = offset;
    std::fprintf(stderr, "network: base time offset %d ms (%s)\n", offset, why);
}

// The figure of a remote player appears with its first position in a running game.
void ZObjNetParser::MoveFigure(ZNetPeer& peer, const ZNetState& s, uint32_t arrivalBase) {
    // When the id no longer leads to a figure, the player's next position makes a new one.
    auto* figure = world ? dynamic_cast<ZObjMultiUser*>(world->FindById(peer.figure)) : nullptr;
    // Written as a negated comparison so that NaN, which fails every comparison, is refused too.
    // Later positions are judged by OwnerState.
    for (float v : s.position)
        if (!figure && !(std::fabs(v) <= ZRemoteMotion::kFarthest))
            return; // no figure is made in no place
    if (!figure && world) {
        char args[160];
        std::snprintf(args, sizeof args, "*pet %s *pos %.3f %.3f %.3f", kFigureModel, s.position[0],
                      s.position[1], s.position[2]);
        figure = dynamic_cast<ZObjMultiUser*>(world->CreateByClass(kFigureClass, args));
        if (figure) {
            peer.figure = world->AddObject(figure, false);
            // An id of 0 means the world did not take the figure, so it is still owned here and
            // must be deleted.
            if (!peer.figure) {
                delete figure;
                return;
            }
            char name[24];
            // Player 7 becomes "유저7", which keeps it apart from the local player's "유저" that
            // SendOwnState looks up.
            std::snprintf(name, sizeof name, "유저%u", peer.id);
            world->NameObject(figure, name);
            figure->SetOwner(peer.id);
        }
    }
    if (figure)
        figure->OwnerState(s.position, s.time, arrivalBase, peer.latency);
}

void ZObjNetParser::FollowFigures() {
    if (!world)
        return;
    const uint32_t base = BaseTime();
    for (const ZNetPeer& p : peers)
        if (auto* figure = dynamic_cast<ZObjMultiUser*>(world->FindById(p.figure)))
            figure->FollowAt(base);
}

void ZObjNetParser::RemoveFigure(ZNetPeer& peer) {
    // The figure may already be gone from the world, so the id is looked up before anything is
    // deleted.
    if (world && peer.figure)
        if (ZObjBase* figure = world->FindById(peer.figure))
            world->DeleteObject(figure, false);
    peer.figure = 0;
}

void ZObjNetParser::SendOwnState(uint32_t now) {
    ZObjBase* user = world ? world->FindObject("유저") : nullptr;
    const float* frame = user ? user->GetTransform(1) : nullptr;
    if (!frame)
        return;
    ZNetState s;
    // The position is floats 9 to 11 of the transform.
    std::memcpy(s.position, frame + 9, sizeof s.position);
    ZNetDevice* device = Net();
    if (GateOpen(kGateState, now))
        device->SendState(s);
    ZNetState own = s;
    own.sender = 0;
    own.time = now;
    device->PushState(own);
}

void ZObjNetParser::DrainPlayers(uint32_t now) {
    ZNetDevice* device = Net();
    ZNetPlayer p;
    while (device->PopPlayer(p)) {
        if (p.kind == znet::kPlayerInSession) {
            // Players are announced again and again, so a known id is normal here; its entry, name
            // included, stays as first received.
            if (PeerById(p.id))
                continue;
            // A session holds at most this many; whatever claims more is not a player.
            if (static_cast<int32_t>(peers.size()) >= znet::kMaxPlayers)
                continue;
            ZNetPeer peer;
            peer.remote = p.remote;
            peer.host = p.host;
            peer.id = p.id;
            // Copies by the size of the table's name, while AnnouncePlayers copies back by the
            // message's, so the two fields must stay equally long.
            std::memcpy(peer.name, p.name, sizeof peer.name);
            peers.push_back(peer);
            AnnouncePlayers(now);
        } else if (p.kind == znet::kPlayerLeft) {
            for (auto it = peers.begin(); it != peers.end(); ++it)
                if (it->id == p.id) {
                    // The line and the figure's removal both need the entry, so they come before
                    // the erase. The erase invalidates the iterator, hence the break.
                    std::fprintf(stderr, "network: %s (player %u) left\n", it->name, it->id);
                    RemoveFigure(*it);
                    peers.erase(it);
                    break;
                }
        }
    }
    device->ClearPlayers();
}

void ZObjNetParser::AnnouncePlayers(uint32_t now) {
    for (const ZNetPeer& peer : peers) {
        if (!GateOpen(kGatePlayers, now))
            return;
        ZNetPlayer m;
        m.remote = 1;
        m.host = peer.host;
        m.kind = znet::kPlayerInSession;
        m.id = peer.id;
        std::memcpy(m.name, peer.name, sizeof m.name);
        Net()->SendPlayer(m);
    }
}

void ZObjNetParser::TimeSync(uint32_t now) {
    // Update calls this on the host alone, as the other machines set their offset from it.
    if (!GateOpen(kGateTimeSync, now))
        return;
    ZNetEvent sync;
    sync.kind = znet::kEventTimeSync;
    Net()->SendEvent(1, sync);
}

void ZObjNetParser::ChatInput(uint32_t now) {
    ZInputDevice* input = Ime();
    char collected[kInputBytes] = {};
    size_t collectedLength = 0;
    int32_t stop = 0;
    if (input) {
        // The bound keeps a queue that never runs dry from holding up the frame.
        for (int32_t guard = 0; guard < 4096; ++guard) {
            const int32_t code = input->Query(kImeCharacters, 0);
            if (code == 0)
                break;
            if (StopsReading(code)) {
                // Reading ends here, so at most one such key is handled in a frame and the codes
                // behind it wait for the next.
                stop = code;
                break;
            }
            // Codes are still taken from the queue while the line is closed, so old typing does
            // not appear when it opens. The 2 leaves room for a double-byte character.
            if (!inputOpen || collectedLength + 2 >= sizeof collected)
                continue;
            if (code >= 32 && code <= 122) {
                collected[collectedLength++] = static_cast<char>(code);
            } else if (code >= 128) {
                // The low byte goes first: code 0xA1B0 is stored as B0 A1.
                collected[collectedLength++] = static_cast<char>(code & 0xFF);
                collected[collectedLength++] = static_cast<char>((code >> 8) & 0xFF);
            }
        }
    }
    if (stop == 8 && inputOpen) {
        RemoveLastCharacter(inputLine);
    } else if (stop == 13) {
        if (inputOpen) {
            // A local command: it empties the chat box and is not sent.
            if (std::strcmp(inputLine, "cls") == 0) {
                chat.Clear();
            } else {
                if (GateOpen(kGateChat, now))
                    if (ZNetDevice* device = Net())
                        device->SendChat(inputLine);
                chat.AddText(inputLine);
            }
            // The line is emptied but stays open for the next one.
            inputLine[0] = '\0';
        } else {
            inputOpen = true;
        }
    } else if (stop == 27) {
        // Typed text is kept and is there again when Enter reopens the line.
        inputOpen = false;
    }
    // Measured after the key above was handled, since that may have shortened the line.
    const size_t length = std::strlen(inputLine);
    if (inputOpen && collectedLength > 0 && length <= sizeof inputLine &&
        length + collectedLength + 1 < sizeof inputLine) {
        // The batch goes in whole or not at all, so a double-byte character is never split at the
        // end of the line.
        std::memcpy(inputLine + length, collected, collectedLength);
        inputLine[length + collectedLength] = '\0';
    }
}

void ZObjNetParser::Draw(ZView* view) {
    if (phase != kGame)
        return;
    if (!fontTried) {
        // Set before loading, so a missing font is tried once and not again every frame; nothing
        // is drawn without it.
        fontTried = true;
        auto loaded = std::make_unique<ZGlyphFont>(ZCurrentRenderer());
        if (loaded->Load("data/misc/돋음12.fnt")) {
            loaded->drawFlags = kFontFlags;
            loaded->colour = kFontColour;
            font = std::move(loaded);
        }
    }
    if (!font)
        return;
    char line[96];
    font->colour = kListColour;
    float y = 10.0f;
    for (const ZNetPeer& p : peers) {
        std::snprintf(line, sizeof line, "< %s > Latency : %d", p.name, p.latency);
        font->DrawText(view, 440.0f, y, line);
        y += 50.0f;
    }
    std::snprintf(line, sizeof line, "기준시간 : %d", static_cast<int32_t>(BaseTime()));
    font->DrawText(view, 440.0f, y, line);
    // The chat box is drawn together with the input line, so both are hidden while the line is
    // closed.
    if (!inputOpen)
        return;
    font->colour = kInputColour;
    chat.Draw(font.get(), view);
    // The last 63 bytes of the line, from a character boundary.
    const size_t length = std::strlen(inputLine);
    // With 70 single-byte characters the start stops at 7 and 63 bytes show; with 35 double-byte
    // ones it stops at 8 and 62 show.
    size_t start = 0;
    while (length > 63 && start < length - 63)
        start += static_cast<unsigned char>(inputLine[start]) > 0x80 ? 2 : 1;
    char shown[kInputBytes + 4];
    std::snprintf(shown, sizeof shown, "%s", start < length ? inputLine + start : "");
    double whole;
    // One blink takes 1 / 1.2, about 0.83 seconds, and the tail shows during its second half.
    if (std::modf(clock * 1.2, &whole) > 0.5) {
        // The syllable being composed, or the cursor.
        ZInputDevice* input = Ime();
        const int32_t composing = input ? input->Query(kImeCharacters, -2) : 0;
        char tail[3] = {'_', 0, 0};
        if (composing) {
            // The same byte order as in ChatInput; the third byte of tail stays 0 and ends the
            // text.
            tail[0] = static_cast<char>(composing & 0xFF);
            tail[1] = static_cast<char>((composing >> 8) & 0xFF);
        }
        const size_t used = std::strlen(shown);
        // The four bytes shown has beyond the line's own size leave room for this tail.
        ZCopyText(shown + used, sizeof shown - used, tail);
    }
    font->DrawText(view, 20.0f, 310.0f, shown);
}
