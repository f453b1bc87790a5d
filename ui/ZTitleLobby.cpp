// The title's lobby screens: the LAN connection screen, the create-host screen and the room,
// with the room's chat line and chat list.
#include <cstdio>
#include <cstring>

#include "foundation/ZText.h"
#include "render/ZView.h"
#include "ui/ZActionMap.h"
#include "ui/ZGlyphFont.h"
#include "ui/ZImage.h"
#include "ui/ZLobbyLink.h"
#include "ui/ZObjTitle.h"
#include "world/ZCommands.h"
#include "world/ZWorld.h"

namespace {

constexpr const char* kNetParser = "네트워크";
constexpr const char* kSessionText = "Test";
constexpr size_t kHostFieldBytes = 80;
constexpr uint32_t kLineFlags = 0x800000;
constexpr float kPlayerListX = 50.0f, kPlayerListY = 80.0f, kPlayerListStep = 20.0f;

// The create-host fields live as long as the program, like the title's screen.
struct HostFields {
    char name[kHostFieldBytes + 1] = {};
    char second[kHostFieldBytes + 1] = {};
    int32_t active = 0;
};

HostFields& Fields() {
    static HostFields fields;
    return fields;
}

} // namespace

const char* ZObjTitle::HostName() {
    return Fields().name;
}

const char* ZObjTitle::HostSecond() {
    return Fields().second;
}

int32_t ZObjTitle::HostField() {
    return Fields().active;
}

void ZObjTitle::ResetHostFields() {
    Fields() = HostFields{};
}

void ZObjTitle::PointHostField(int32_t field) {
    Fields().active = field == 0 ? 0 : 1;
}

bool ZObjTitle::IsLobby(int32_t screen) {
    return screen == LobbyLan || screen == LobbyHost || screen == LobbyRoom;
}

ZLobbyLink* ZObjTitle::Link() const {
    return world ? dynamic_cast<ZLobbyLink*>(world->FindObject(kNetParser)) : nullptr;
}

int32_t ZObjTitle::EnterLobby(int32_t screen) {
    if (shownScreen != screen && !IsLobby(shownScreen))
        SetScriptValue("$NetLobby", nullptr, 1, false); // the scripts switch the parser on
    if (screen != LobbyLan)
        return screen;
    // The first session whose label holds the demo's name is joined without a click.
    ZLobbyLink* link = Link();
    if (link && link->LobbyFindSessions() && link->LobbySessionCount() > 0 &&
        link->LobbyJoin(kSessionText))
        return LobbyRoom;
    return screen;
}

int32_t ZObjTitle::HostAction(int32_t target, int32_t sound) {
    Play(sound);
    if (ZLobbyLink* link = Link())
        if (!link->LobbyHost())
            std::fprintf(stderr, "duskhall: no session could be hosted\n");
    return target;
}

int32_t ZObjTitle::HostGoAction(int32_t target, int32_t sound) {
    if (world)
        world->SendMessage(kNetParser, "위치", "채팅로비");
    Play(sound);
    return target;
}

void ZObjTitle::RunLobbyScreen(ZView* view, int32_t screen) {
    const bool input = !fadingOut && !exitDialog && !saveDialog;
    if (screen == LobbyLan) {
        // The window's left edge, one design unit up.
        if (const ZMenuRects::Rect* r = rects.Find("lanwindoline"))
            if (plain)
                plain->DrawLine(view, r->rect.x, r->rect.y - 1, r->rect.x,
                                r->rect.y + r->rect.height - 1, kLineFlags, frameColour);
        return;
    }
    if (screen == LobbyHost) {
        HostFields& fields = Fields();
        for (int32_t field = 0; field < 2; ++field) {
            const ZMenuRects::Rect* r = rects.Find(field == 0 ? "createhoname" : "createhosecr");
            if (!r)
                continue;
            char* text = field == 0 ? fields.name : fields.second;
            const bool active = field == fields.active;
            if (active && input)
                RunTextField(text, kHostFieldBytes + 1);
            DrawField(view, r->rect.x + 10, r->rect.y + 7, text, active);
        }
        return;
    }
    // The room. A title on its way out (the game has just started) leaves the parser's phase
    // alone.
    if (world && !DeleteRequested())
        world->SendMessage(kNetParser, "위치", "채팅로비");
    if (smallFont)
        smallFont->colour = 0xFFFFFFFF;
    if (plain && smallFont)
        chatList.DrawFramed(plain.get(), smallFont.get(), view);
    if (const ZMenuRects::Rect* r = rects.Find("chatbox2"))
        DrawField(view, r->rect.x + 10, r->rect.y + 7, chatLine.Shown(), true);
    if (ZLobbyLink* link = Link()) {
        const int32_t count = link->LobbyPlayerCount();
        for (int32_t i = 0; i < count; ++i) {
            const char* name = nullptr;
            int32_t latency = 0;
            if (!link->LobbyPlayer(i, name, latency) || !name)
                continue;
            char line[96];
            std::snprintf(line, sizeof line, "%.31s : %d", name, latency);
            if (smallFont) {
                smallFont->colour = 0xFFFFFFFF;
                smallFont->DrawText(view, kPlayerListX, kPlayerListY + kPlayerListStep * i, line);
            }
        }
    }
}

void ZObjTitle::RunChatLine() {
    if (DeleteRequested())
        return;
    switch (chatLine.Read(ZTheActionMap().Ime())) {
        case ZTitleChatLine::Result::None:
            break;
        case ZTitleChatLine::Result::Play:
            // The host's word starts the game for everyone in the lobby; the line stays.
            if (world && world->FindObject(kNetParser)) {
                world->SendMessage(kNetParser, "기준시간설정", "");
                world->SendMessage(kNetParser, "게임시작", "");
            }
            break;
        case ZTitleChatLine::Result::Send:
            if (ZLobbyLink* link = Link())
                link->LobbySendChat(chatLine.Text());
            chatList.AddText(chatLine.Text());
            chatLine.Clear();
            break;
    }
}

void ZObjTitle::AddLobbyChat(const char* text) {
    if (!text)
        return;
    chatList.AddText(text);
    // Said on stderr too, for a host with nobody at the keyboard (one line, never past a chat
    // message's text).
    std::fprintf(stderr, "lobby: %.149s\n", text);
}

int32_t ZObjTitle::Message(const char* verb, const char* args) {
    if (!verb)
        return 0;
    if (std::strcmp(verb, "채팅창") == 0) {
        char word[32] = {};
        NextWord(args ? args : "", word);
        if (std::strcmp(word, "추가") == 0)
            if (ZLobbyLink* link = Link())
                link->LobbyTakeChats(chatList);
    } else if (std::strcmp(verb, "게임시작") == 0) {
        StartSharedGame();
    }
    return 0;
}

// A script's start of the game from the lobby: the title goes, and the game scene opens with
// the player and its camera.
void ZObjTitle::StartSharedGame() {
    if (!world)
        return;
    ZWorld* w = world;
    w->SendMessage(kNetParser, "위치", "게임진행");
    w->DeleteObject(this, false);
    w->SendMessage("main", "loadscene", "delstartup");
    w->SendMessage("main", "loadscene", "game");
    RunCommands(w, "Create ZObjPlayer \"*pos -1700.0 20.0 -330.0 *direction 2\" as 유저");
    RunCommands(w, "Create ZObjCamera \"\" as 카메라");
    RunCommands(w, "Message 유저 \"캡춰 카메라 머리\" ");
}
