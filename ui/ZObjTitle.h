#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/ZKeyTable.h"
#include "ui/ZLobbyChat.h"
#include "ui/ZMenuTables.h"
#include "ui/ZMessageList.h"
#include "ui/ZTitleChat.h"
#include "ui/ZTitleLetters.h"
#include "world/ZObjBase.h"

class ZGlyphFont;
class ZImage;
class ZInputDevice;
class ZLobbyLink;
class ZSound;
class ZTextFont;
class ZTitleFont;

// The title "메뉴": the start-up logos and the menu screens before a game, drawn from the menu
// tables of "data/misc/menu/", read straight from the mouse, keyboard and IME devices. It ends
// its work through script variables ("$GameStatus" = "New") or by loading a saved game.
class ZObjTitle : public ZObjBase, public ZLobbyChat {
  public:
    // Screens.
    enum Screen : int32_t {
        MainMenu = 0,
        Options = 3,
        StoryMode = 1,
        Difficulty = 4,
        LoadGame = 5,
        NameEntry = 6,
        PhoneCheck = 7,
        PhoneNumber = 8,
        NewGame = 9,
        Quit = 10,
        KeyConfig = 11,
        Controls = 13,
        GameOptions = 15,
        LobbyLan = 18,
        LobbyHost = 20,
        LobbyRoom = 21,
        LoadStart = 22,
    };
    // Menu sounds by number.
    enum Sound : int32_t {
        SoundConfirm = 5,
        SoundExit = 6,
        SoundBack = 7,
        SoundChoose = 8,
        SoundTop = 10,
    };
    static constexpr int32_t SlotCount = 9;
    static constexpr int32_t SlotTitleSize = 64;
    static constexpr int32_t NameSize = 24;
    static constexpr int32_t PhoneSize = 80;
    static constexpr float LogoStart = 10.0f;
    static constexpr float LogoEnd = 18.0f;
    static constexpr float FadeTime = 0.5f;
    static constexpr const char* MenuFolder = "data/misc/menu/";
    static constexpr const char* UserKeyFile = "data/misc/menu/userkey.ini";
    static constexpr const char* BasicKeyFile = "data/misc/menu/basickey.ini";
    static constexpr const char* AdvancedKeyFile = "data/misc/menu/advankey.ini";
    static constexpr const char* KeySetFile = "data/misc/keyset.txt";

    ZObjTitle();
    ~ZObjTitle() override;

    ZObjBase* Create(const char* args) override;
    void Save(ZSaveText& out, const char* name) override;
    void Update(float dt) override;
    void Draw(ZView* view) override;
    int32_t Message(const char* verb, const char* args) override;
    void AddLobbyChat(const char* text) override;

    // The program-wide part of the title's state: the screen and whether the logos have run.
    static int32_t CurrentScreen();
    static void ResetProgram();
    // The menus at once, as if the logos had been shown (measurements and tests).
    static void SkipStartLogos();
    // A session's host or player waiting in the lobby: the room, without the logos.
    static void EnterLobbyRoom();
    // The create-host screen's two program-wide fields and which of them is active.
    static const char* HostName();
    static const char* HostSecond();
    static int32_t HostField();
    static void ResetHostFields();

    int32_t Hovered() const { return hovered; }
    // The cursor drawn last: 0 arrow, 1 hand, 2 text input.
    int32_t CursorKind() const { return cursorKind; }
    bool ExitDialogOpen() const { return exitDialog; }
    bool SaveDialogOpen() const { return saveDialog; }
    bool Fading() const { return fadingOut; }
    float CursorX() const { return cursorX; }
    float CursorY() const { return cursorY; }
    const char* SlotTitle(int32_t slot) const { return slotTitles[slot]; }
    const char* FamilyName() const { return familyName; }
    const char* GivenName() const { return givenName; }
    const char* StatusLine() const { return statusLine.c_str(); }
    ZKeyTable& Keys() { return keys; }
    int32_t SelectedRow() const { return selectedRow; }
    int32_t SelectedCell() const { return selectedCell; }
    int32_t KeyListOffset() const { return listOffset; }
    // The texts drawn in the last frame (names of the menu texts), for checks.
    const std::string& DrawnTexts() const { return drawnTexts; }
    const ZMessageList& ChatList() const { return chatList; }
    const char* ChatLine() const { return chatLine.Text(); }

    // The screens' items and layouts (defined with the screens).
    struct Item;
    struct ScreenDef;

  private:
    void LoadResources();
    void LoadPicture();
    void ReadInput();
    void ReadSlotTitles();
    int32_t RunScreen(ZView* view);
    int32_t RunStartup(ZView* view);
    int32_t RunMenu(ZView* view, const ScreenDef& screen);
    int32_t RunAction(const ScreenDef& screen, const Item& item);
    int32_t RunEscape(const ScreenDef& screen);
    void RunExitDialog(ZView* view, int32_t& result);
    void RunSaveDialog(ZView* view, int32_t& result);
    void RunKeyConfig(ZView* view);
    void CaptureKey();
    void RunTextField(char* field, size_t capacity);
    void StoreKeys();
    void StartFade(int32_t target, int32_t sound);
    void Play(int32_t sound);
    void SetScriptValue(const char* name, const char* text, int32_t number, bool isText);
    void LoadSaved(int32_t slot);
    // The lobby screens (ZTitleLobby.cpp).
    ZLobbyLink* Link() const;
    static bool IsLobby(int32_t screen);
    static void PointHostField(int32_t field);
    int32_t EnterLobby(int32_t screen);
    int32_t HostAction(int32_t target, int32_t sound);
    int32_t HostGoAction(int32_t target, int32_t sound);
    void RunLobbyScreen(ZView* view, int32_t screen);
    void RunChatLine();
    void StartSharedGame();
    void DrawField(ZView* view, float x, float y, const char* text, bool editing);

    // Drawing helpers (design units).
    void DrawPicture(ZView* view);
    void DrawFrame(ZView* view, bool mainMenu);
    void DrawOutline(ZView* view, const ZRectF& r, uint32_t grey);
    void FillBox(ZView* view, const ZRectF& r, uint32_t colour, uint32_t flags);
    void DrawIcon(ZView* view, const char* name, float x, float y, uint32_t colour, uint32_t flags,
                  bool atOwnPlace);
    void DrawText(ZView* view, const char* name, bool dimmed, bool glowing);
    void DrawLarge(ZView* view, float x, float y, const char* text, uint32_t grey, bool glow);
    void DrawSmall(ZView* view, float x, float y, const char* text, uint32_t grey);
    void QueueLarge(float x, float y, const char* text, uint32_t flags, uint32_t colour);
    void FlushLarge();
    void DrawCursor(ZView* view, int32_t kind);
    bool CursorIn(const ZRectF& design, ZView* view) const;
    float FadeValue() const;
    // This draw's history of a button: 1 pressed, 2 released ("click"), 3 held, 0 up.
    int32_t History(int32_t b) const { return (buttons[b] >> 4) & 3; }
    // Down now or at some time since the last draw.
    bool Pressed(int32_t b) const { return (buttons[b] & 1) || History(b) != 0; }

    ZMenuRects rects;
    ZMenuIcons icons;
    ZMenuTexts texts;
    ZMenuTexts titles;
    ZKeyTable keys;
    ZTitleLetters letters;

    std::unique_ptr<ZImage> quarters[4];
    std::unique_ptr<ZImage> iconImages[ZMenuIcons::MaxImages];
    std::unique_ptr<ZImage> plain;
    std::unique_ptr<ZGlyphFont> smallFont;
    std::unique_ptr<ZTextFont> screenFont;
    std::unique_ptr<ZTextFont> dialogFont;
    std::unique_ptr<ZTitleFont> titleFont;
    ZSound* sounds[11] = {};

    float elapsed = 0.0f;
    float frameTime = 0.0f;
    float fade = 0.0f;
    bool fadingOut = false;
    float fadeOutTime = 0.0f;
    int32_t fadeTarget = 0;
    float logoClock = 0.0f;
    float cursorX = 0.0f, cursorY = 0.0f;
    int32_t buttons[3] = {};
    int32_t hovered = -1;
    int32_t cursorKind = 0;
    int32_t glowItem = -1;
    float glowClock = 0.0f;
    bool exitDialog = false;
    bool saveDialog = false;
    bool exitConfirmed = false;
    bool handedOver = false;
    uint32_t frameColour = 0xFF444444;
    char familyName[NameSize + 1] = {};
    char givenName[NameSize + 1] = {};
    char phoneNumber[PhoneSize + 1] = {};
    int32_t activeField = 0;
    bool imeReset = false;
    int32_t slot = 0;
    char slotTitles[SlotCount][SlotTitleSize + 1] = {};
    bool slotsRead = false;
    bool gameOption = false;
    int32_t shownScreen = -1;
    int32_t selectedRow = -1, selectedCell = -1;
    int32_t listOffset = 0;
    bool dragging = false;
    float dragGrab = 0.0f; // design units between the pointer and the thumb's top
    int32_t keyCode = 0;   // the key read this frame from the keyboard's queue
    // The large texts of this frame and those in the text cache now.
    struct PendingText {
        float x, y;
        std::string text;
        uint32_t flags, colour;
    };
    std::vector<PendingText> pending, queued;
    std::string statusLine;
    std::string drawnTexts;
    ZMessageList chatList;
    ZTitleChatLine chatLine;
};
