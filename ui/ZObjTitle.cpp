/*
 * Runs the menus shown before play: a logo phase, then one table-described screen at a time.
 * Update sums mouse movement and latches button edges; Draw turns them into one history per
 * button, reads one key and calls RunScreen and RunMenu, which draw the screen, act on the click
 * or key and return the number of the screen for the next draw. Many changes of screen go through
 * StartFade and take effect when the fade-out ends. The screen number and the logo flag are static
 * and outlive the object, while fades, hover and dialogs belong to it.
 */
#include "ui/ZObjTitle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "audio/ZSound.h"
#include "devices/ZInputDevice.h"
#include "devices/ZVideoDevice.h"
#include "foundation/ZFile.h"
#include "foundation/ZText.h"
#include "platform/ZDataPaths.h"
#include "render/ZBitmap.h"
#include "render/ZCurrentRenderer.h"
#include "render/ZRenderer.h"
#include "render/ZView.h"
#include "script/ZScriptParser.h"
#include "ui/ZActionMap.h"
#include "ui/ZGlyphFont.h"
#include "ui/ZImage.h"
#include "ui/ZLayout.h"
#include "ui/ZTextFont.h"
#include "ui/ZTitleFont.h"
#include "world/ZSaveText.h"
#include "world/ZScriptValue.h"
#include "world/ZWorld.h"

namespace {

// Key codes of the character queues.
enum : int32_t {
    kKeyBackspace = 8,
    kKeyEnter = 13,
    kKeyEscape = 27,
    kKeyConsole = 96,
    kKeyUp = 147,
    kKeyDown = 148,
};

// Input device queries.
enum : int32_t {
    kQueryAxis = 0,
    kQueryButton = 1,
    kQueryCharacter = 3,
    kAxisX = 1,
    kAxisY = 2,
    kComposition = -2,
};

// Draw flags of the screens.
constexpr uint32_t kFlagsBlack = 0x20300000;
constexpr uint32_t kFlagsPicture = 0x10000000 | 0x300000;
constexpr uint32_t kFlagsLines = 0x21000000;
constexpr uint32_t kFlagsLinesMain = 0x21300000;
// Added light: a grey level works as the opacity, since black adds nothing to the picture. That is
// why the fades here scale grey levels and leave alpha at 0xFF.
constexpr uint32_t kFlagsAdd = 0x800000;
constexpr uint32_t kFlagsOutline = 0x300000;
constexpr uint32_t kFlagsTitle = 0xC00000;
constexpr uint32_t kFlagsShadow = 0x1800000;
constexpr uint32_t kFlagsCursorShadow = 0x1F00000;
constexpr uint32_t kFlagsCursor = 0xF00000;
constexpr uint32_t kFlagsDialog = 0x21300000;
constexpr uint32_t kFlagsDialogLines = 0x1300000;
constexpr uint32_t kGlyphFlags = 0x20B00000;
constexpr uint32_t kDialogColour = 0xFF608080;

// Design-unit layouts: sprites and lines scaled from 640 x 480, texts anchored top left.
constexpr uint32_t kDesignLayout =
    ZLayout::Left | ZLayout::Top | ZLayout::AnchorText | ZLayout::ScaleLines;

constexpr int32_t kTitleCell = 40;
constexpr int32_t kTitleImage = 256;
// Six whole cells of 40 fit across and down an image of 256, so one image has room for 36
// characters and two for the 72 listed; a longer list needs another image.
constexpr const char* kTitleCharacters =
    "!\"#?;'*,.:0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

constexpr const char* kPicture = "data/misc/menu/메인메뉴.bmp";
// Indexed by the sound number that Play takes. The null entries keep the numbers of the others in
// place, and LoadResources skips them; the array sounds needs a slot for each entry here.
constexpr const char* kSoundFiles[] = {
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "data/sound/menu/가야금 뜯기.wav",
    "data/sound/menu/메뉴exi2.wav",
    "data/sound/menu/가야금 훑기2.wav",
    "data/sound/menu/가야금 훑기1.wav",
    nullptr,
    "data/sound/menu/가야금 훑기3.wav",
};

// Key table screen geometry (design units).
constexpr float kRowPitch = 15.0f;
constexpr float kCellStep = 80.0f;
constexpr float kLabelOffset = 100.0f;
constexpr float kDescriptionX = 220.0f, kDescriptionY = 439.0f;

// Cuts to a whole number and then limits it, so the fade formulas may run past both ends: 510 * f
// is full at f = 0.5 and stays at 255 after that.
int32_t Grey(float value) {
    return std::clamp(static_cast<int32_t>(value), 0, 255);
}

uint32_t GreyColour(int32_t g) {
    const uint32_t v = static_cast<uint32_t>(std::clamp(g, 0, 255));
    return 0xFF000000u | v << 16 | v << 8 | v;
}

// The state the title keeps across its objects for the program's run.
struct TitleProgram {
    int32_t screen = 0;
    bool logosShown = false;
};

TitleProgram& Program() {
    static TitleProgram program;
    return program;
}

} // namespace

// What an item does when it is clicked.
enum class Act : int32_t {
    None,     // inactive: dimmed, arrow cursor
    Go,       // to target with sound
    Exit,     // exit dialog
    Normal,   // "$GameLavel" = 1, then Go
    NewGame,  // "$GameStatus" = "New", then Go
    Field,    // makes a text field active (arg)
    Slot,     // remembers save slot arg, then Go when it has a title
    LoadOk,   // loads the remembered slot
    Toggle,   // the game option check box
    SaveDlg,  // the key table's save confirmation
    Preset,   // loads key preset arg (0 basic, 1 advanced)
    Switch,   // toggles key switch arg (0 run, 1 invert)
    KeyOk,    // saves the key table and comes back
    ScrollUp, // key list
    ScrollDown,
    Thumb,
    Now,    // to target at once, with sound
    Host,   // hosts a session, then to target at once whatever the result
    HostGo, // the net parser into its chat lobby, then to target at once
    Point,  // pointing at it makes host field arg active
    Chime,  // sound only
    Back,   // Escape on the lobby screens: a fade-out back to target
};

// One clickable area of a screen. index is the number of its rectangle in rects and is unique just
// within one screen: 34 to 37 serve both NewGame and LoadStart. target is a screen number, sound 0
// is silent, and the meaning of arg depends on the act: a field, a slot, a preset or a switch.
struct ZObjTitle::Item {
    int32_t index;
    Act act;
    int32_t target = 0;
    int32_t sound = 0;
    int32_t arg = 0;
};

struct TextRef {
    const char* name;
    int32_t item; // the hot item that makes it glow, -1 for none
    bool dimmed;
};

// One row of the screen table. title is a key into titles, not the shown text; the names in boxes
// are looked up in rects and skipped when missing. escape describes what the Escape key does and
// has no rectangle, hence its index of -1.
struct ZObjTitle::ScreenDef {
    int32_t number;
    const char* title;
    std::vector<Item> items;
    Item escape;
    std::vector<TextRef> texts;
    std::vector<const char*> boxes;
};

namespace {

using Item = ZObjTitle::Item;
using ScreenDef = ZObjTitle::ScreenDef;

// Items whose hover shows the text cursor.
bool IsTextField(int32_t index) {
    // These are the indices of the Field and Point items in Screens(), so the two lists have to
    // change together.
    return index == 21 || index == 22 || index == 33 || index == 79 || index == 82;
}

// Built at the first call and unchanged afterwards, so references to a screen and its items stay
// valid. The order of the items matters: RunMenu takes the first one under the cursor. A number
// absent from this table leads RunScreen back to MainMenu.
const std::vector<ScreenDef>& Screens() {
    using S = ZObjTitle;
    static const std::vector<ScreenDef> screens = {
        {S::MainMenu,
         "duskhall",
         {{4, Act::Exit},
          {5, Act::Go, S::StoryMode, S::SoundChoose},
          {6, Act::Go, S::LobbyLan, S::SoundChoose},
          {7, Act::Go, S::Options, S::SoundChoose}},
         {-1, Act::Exit, 0, S::SoundConfirm},
         {{"story_txt_title", 5, false},
          {"story_txt_doc", 5, false},
          {"multi_txt_title", 6, false},
          {"multi_txt_doc", 6, false},
          {"option_txt_title", 7, false},
          {"option_txt_doc", 7, false}},
         {"smallrect", "bigrect", "종료"}},
        {S::StoryMode,
         "storymode",
         {{8, Act::Go, S::MainMenu, S::SoundBack},
          {9, Act::Go, S::MainMenu, S::SoundTop},
          {10, Act::Exit},
          {11, Act::Go, S::Difficulty, S::SoundChoose},
          {12, Act::Go, S::LoadGame, S::SoundChoose}},
         {-1, Act::Go, S::MainMenu, S::SoundBack},
         {{"start_txt_title", 11, false},
          {"start_txt_doc", 11, false},
          {"load_txt_title", 12, false},
          {"load_txt_doc", 12, false}},
         {}},
        {S::Difficulty,
         "diffiulty",
         {{13, Act::Go, S::StoryMode, S::SoundBack},
          {14, Act::Go, S::MainMenu, S::SoundTop},
          {15, Act::Exit},
          {16, Act::Go, S::NameEntry, S::SoundChoose},
          {17, Act::Normal, S::NameEntry, S::SoundChoose}},
         {-1, Act::Go, S::StoryMode, S::SoundBack},
         {{"diff_txt_title", -1, false},
          {"easy_txt_doc", 16, false},
          {"normal_txt_doc", 17, false},
          {"normal_txt_doc1", 16, false},
          {"normal_txt_doc2", 17, false}},
         {}},
        {S::NameEntry,
         "name",
         {{18, Act::Go, S::Difficulty, S::SoundBack},
          {19, Act::Go, S::MainMenu, S::SoundTop},
          {20, Act::Exit},
          {21, Act::Field, 0, 0, 0},
          {22, Act::Field, 0, 0, 1},
          {23, Act::Go, S::NewGame, S::SoundChoose}},
         {-1, Act::Go, S::Difficulty, S::SoundBack},
         {{"nameent_txt_title", -1, false},
          {"nameent_txt_doc", -1, false},
          {"nameent_txt_doc1", -1, false},
          {"nameent_txt_doc2", -1, false},
          {"nameent_txt_doc3", 23, false}},
         {}},
        {S::NewGame,
         "start",
         {{34, Act::Go, S::NameEntry, S::SoundBack},
          {35, Act::Go, S::MainMenu, 0},
          {36, Act::Exit},
          {37, Act::NewGame, S::MainMenu, S::SoundChoose}},
         {-1, Act::Go, S::NameEntry, S::SoundConfirm},
         {{"start_txt_txt2", 37, false}},
         {}},
        {S::Options,
         "cfg_option",
         {{53, Act::Go, S::MainMenu, S::SoundBack},
          {54, Act::Go, S::MainMenu, S::SoundTop},
          {55, Act::Exit},
          {56, Act::Go, S::GameOptions, S::SoundChoose},
          {57, Act::Go, S::Controls, S::SoundChoose}},
         {-1, Act::Go, S::MainMenu, S::SoundBack},
         {{"opt_txt_title2", 57, false},
          {"opt_txt_doc2", 57, false},
          {"opt_txt_title4", 56, false},
          {"opt_txt_doc4", 56, false}},
         {}},
        {S::Controls,
         "control",
         {{8, Act::Go, S::Options, S::SoundBack},
          {9, Act::Go, S::MainMenu, S::SoundTop},
          {10, Act::Exit},
          {11, Act::Go, S::KeyConfig, S::SoundChoose}},
         {-1, Act::Go, S::Options, S::SoundBack},
         {{"contrls_txt_title1", 11, false},
          {"contrls_txt_doc1", 11, false},
          {"contrls_txt_title2", -1, true},
          {"contrls_txt_doc2", -1, true}},
         {}},
        {S::GameOptions,
         "option",
         {{98, Act::Go, S::Options, S::SoundBack},
          {99, Act::Go, S::MainMenu, 0},
          {100, Act::Exit},
          {101, Act::Toggle, 0, S::SoundChoose}},
         {-1, Act::Go, S::Options, S::SoundConfirm},
         {{"gameopt_doc01", -1, false}, {"gameopt_doc02", -1, false}, {"gameopt_doc03", -1, false}},
         {}},
        {S::LoadGame,
         "loadgame",
         {{86, Act::Go, S::StoryMode, S::SoundBack},
          {87, Act::Go, S::MainMenu, S::SoundTop},
          {88, Act::Exit},
          {89, Act::Slot, S::LoadStart, S::SoundChoose, 0},
          {90, Act::Slot, S::LoadStart, S::SoundChoose, 1},
          {91, Act::Slot, S::LoadStart, S::SoundChoose, 2},
          {92, Act::Slot, S::LoadStart, S::SoundChoose, 3},
          {93, Act::Slot, S::LoadStart, S::SoundChoose, 4},
          {94, Act::Slot, S::LoadStart, S::SoundChoose, 5},
          {95, Act::Slot, S::LoadStart, S::SoundChoose, 6},
          {96, Act::Slot, S::LoadStart, S::SoundChoose, 7},
          {97, Act::Slot, S::LoadStart, S::SoundChoose, 8}},
         {-1, Act::Go, S::StoryMode, S::SoundBack},
         {},
         {"loadbox0", "loadbox1", "loadbox2", "loadbox3", "loadbox4", "loadbox5", "loadbox6",
          "loadbox7", "loadbox8"}},
        {S::LoadStart,
         "start",
         {{34, Act::Go, S::LoadGame, S::SoundBack},
          {35, Act::Go, S::MainMenu, 0},
          {36, Act::Exit},
          {37, Act::LoadOk, 0, S::SoundChoose}},
         {-1, Act::Go, S::LoadGame, S::SoundConfirm},
         {},
         {}},
        {S::PhoneCheck,
         "phonechk",
         {{24, Act::Go, S::NameEntry, S::SoundBack},
          {25, Act::Go, S::MainMenu, S::SoundTop},
          {26, Act::Exit},
          {27, Act::Go, S::PhoneNumber, S::SoundChoose},
          {28, Act::Go, S::NewGame, S::SoundChoose}},
         {-1, Act::Go, S::NameEntry, S::SoundBack},
         {{"phonechk_txt_title", -1, false},
          {"phonechk_txt_doc1", -1, false},
          {"phonechk_txt_doc2", -1, false},
          {"phonechk_txt_doc3", -1, false},
          {"phonechk_txt_doc4", -1, false},
          {"phonechk_txt_doc5", -1, false},
          {"phonechk_txt_doc6", -1, false},
          {"phonechk_txt_doc7", -1, false},
          {"phonechk_txt_doc8", -1, false},
          {"phonechk_txt_doc9", -1, false},
          {"phonechk_txt_doc10", -1, false},
          {"phonechk_txt_doc11", -1, false}},
         {}},
        {S::PhoneNumber,
         "phonenum",
         {{29, Act::Go, S::PhoneCheck, S::SoundBack},
          {30, Act::Go, S::MainMenu, S::SoundTop},
          {31, Act::Exit},
          {32, Act::Go, S::NewGame, S::SoundChoose},
          {33, Act::Field, 0, 0, 2}},
         {-1, Act::Go, S::PhoneCheck, S::SoundBack},
         {{"phonenum_txt_title", -1, false},
          {"phonenum_txt_doc1", -1, false},
          {"phonenum_txt_doc2", -1, false},
          {"phonenum_txt_doc3", -1, false},
          {"phonenum_txt_doc4", -1, false}},
         {"handphnumbox"}},
        {S::KeyConfig,
         "storycont",
         {{40, Act::SaveDlg, 0, S::SoundConfirm},
          {41, Act::Go, S::MainMenu, S::SoundTop},
          {42, Act::Exit},
          {43, Act::ScrollUp},
          {44, Act::ScrollDown},
          {45, Act::Thumb},
          {46, Act::Preset, 0, S::SoundChoose, 0},
          {47, Act::Preset, 0, S::SoundChoose, 1},
          {48, Act::Switch, 0, S::SoundChoose, 0},
          {49, Act::Switch, 0, S::SoundChoose, 1},
          {50, Act::KeyOk, S::KeyConfig, S::SoundChoose}},
         {-1, Act::SaveDlg, 0, S::SoundConfirm},
         {{"storycontr_txt_doc1", -1, false},
          {"storycontr_txt_doc2", -1, false},
          {"storycontr_txt_doc3", -1, false},
          {"storycontr_txt_doc4", -1, false},
          {"storycontr_txt_doc5", -1, false}},
         {"keydefauwindo"}},
        {S::LobbyLan,
         "laconnect",
         {{66, Act::Now, 2, 0},
          {67, Act::Now, S::MainMenu, 0},
          {68, Act::Exit},
          {69, Act::None},
          {70, Act::None},
          {71, Act::None},
          {72, Act::Host, S::LobbyHost, S::SoundChoose},
          {73, Act::Now, S::LobbyRoom, S::SoundChoose}},
         {-1, Act::Back, S::MainMenu, S::SoundBack},
         {{"lanconpage_txt_doc1", -1, false},
          {"lanconpage_txt_doc2", -1, false},
          {"lanconpage_txt_doc3", -1, false}},
         {"lanconBox1", "lanconBox2", "lancondragbox", "lanconjoin", "lanconcreate",
          "lanconwindo"}},
        {S::LobbyHost,
         "createhost",
         {{76, Act::Now, S::LobbyLan, 0},
          {77, Act::Now, S::MainMenu, 0},
          {78, Act::Exit},
          {79, Act::Point, 0, 0, 0},
          {80, Act::Chime, 0, S::SoundChoose},
          {81, Act::Chime, 0, S::SoundChoose},
          {82, Act::Point, 0, 0, 1},
          {83, Act::HostGo, S::LobbyRoom, S::SoundChoose}},
         {-1, Act::Back, S::LobbyLan, S::SoundBack},
         {{"crehopage_txt_doc1", -1, false},
          {"crehopage_txt_doc2", -1, false},
          {"crehopage_txt_doc3", -1, false},
          {"crehopage_txt_doc4", -1, false},
          {"crehopage_txt_doc5", -1, false},
          {"crehopage_txt_doc6", -1, false}},
         {"createhoname", "createhoopen", "createhoclose", "createhosecr", "createhogo"}},
        {S::LobbyRoom,
         "multigamerd",
         {{66, Act::Now, S::LobbyLan, 0}, {67, Act::Now, S::MainMenu, 0}, {68, Act::Exit}},
         {-1, Act::Back, S::LobbyLan, S::SoundBack},
         {},
         {"chatbox1", "chatbox2"}},
    };
    return screens;
}

const ScreenDef* FindScreen(int32_t number) {
    for (const ScreenDef& s : Screens())
        if (s.number == number)
            return &s;
    return nullptr;
}

} // namespace

ZObjTitle::ZObjTitle() {
    ZCopyText(familyName, sizeof familyName, "한");
    ZCopyText(givenName, sizeof givenName, "여름");
    chatList.SetRect(213.0f, 130.0f, 403.0f, 290.0f);
}

// Sounds are raw pointers that have to go back to the renderer, unlike the images and fonts, which
// their unique_ptrs free.
ZObjTitle::~ZObjTitle() {
    if (ZRenderer* renderer = ZCurrentRenderer())
        for (ZSound*& s : sounds)
            if (s) {
                renderer->ReleaseSound(s);
                s = nullptr;
            }
}

int32_t ZObjTitle::CurrentScreen() {
    return Program().screen;
}

void ZObjTitle::ResetProgram() {
    Program() = TitleProgram{};
    ResetHostFields();
}

void ZObjTitle::SkipStartLogos() {
    Program().logosShown = true;
}

// Writes the number without a fade-out. A title on another screen notices through shownScreen at
// its next draw and gives the room the usual fresh start with a fade-in.
void ZObjTitle::EnterLobbyRoom() {
    Program().logosShown = true;
    Program().screen = LobbyRoom;
}

ZObjBase* ZObjTitle::Create(const char*) {
    auto* title = new ZObjTitle();
    title->LoadResources();
    title->SetFlags(kFlagUpdate | kFlagUpdateWhenPaused | kFlagDrawAfter, 0);
    return title;
}

void ZObjTitle::Save(ZSaveText& out, const char* name) {
    out.Format("Create ZObjTitle \"\"%s%s\n", name ? " as " : "", name ? name : "");
}

void ZObjTitle::LoadResources() {
    const std::string folder = MenuFolder;
    rects.Load((folder + "menurect.ini").c_str());
    icons.Load((folder + "menuicon.ini").c_str());
    texts.Load((folder + "menutxt.ini").c_str(), ZMenuTexts::Kind::Texts);
    titles.Load((folder + "mtitle.ini").c_str(), ZMenuTexts::Kind::Titles);
    keys.LoadKeyTable(UserKeyFile);
    ZActionMap& map = ZTheActionMap();
    map.SetSwitches(keys.runByRightDoubleClick != 0, keys.invertMouseY != 0);
    if (ZInputDevice* ime = map.Ime())
        ime->Reset();
    if (ZInputDevice* keyboard = map.Keyboard())
        keyboard->Reset();
    // The tables and keys above load without a renderer; what follows needs one. After this return
    // the images, fonts and sounds stay null, and helpers such as FillBox and DrawSmall test for
    // that.
    ZRenderer* renderer = ZCurrentRenderer();
    if (!renderer)
        return;
    plain = std::make_unique<ZImage>(renderer);
    plain->layout = kDesignLayout;
    for (int32_t i = 0; i < icons.ImageCount() && i < ZMenuIcons::MaxImages; ++i) {
        iconImages[i] = std::make_unique<ZImage>(renderer);
        iconImages[i]->layout = kDesignLayout;
        iconImages[i]->LoadKeyed(icons.ImageAt(i).file, 0);
    }
    LoadPicture();
    smallFont = std::make_unique<ZGlyphFont>(renderer);
    smallFont->layout = kDesignLayout;
    smallFont->drawFlags = kGlyphFlags;
    smallFont->Load("data/misc/돋음12.fnt");
    // Two fonts from the same file, as each keeps its own cache of texts: FlushLarge reuses
    // screenFont's from draw to draw, while the exit dialog clears and refills dialogFont in each
    // draw. With one shared font the screen's texts would have to be rendered anew in each draw
    // under that dialog.
    for (std::unique_ptr<ZTextFont>* font : {&screenFont, &dialogFont}) {
        *font = std::make_unique<ZTextFont>(renderer);
        (*font)->layout = kDesignLayout;
        (*font)->Load("data/misc/aa견고딕18.zft");
    }
    titleFont = std::make_unique<ZTitleFont>(renderer);
    titleFont->layout = kDesignLayout;
    ZTitleFontSetup setup;
    setup.images = {"data/misc/타이틀폰트1.bmp", "data/misc/타이틀폰트2.bmp"};
    setup.cellWidth = setup.cellHeight = kTitleCell;
    setup.imageWidth = setup.imageHeight = kTitleImage;
    setup.characters = kTitleCharacters;
    titleFont->Setup(setup);
    for (int32_t n = 0; n < int32_t(std::size(kSoundFiles)); ++n)
        if (kSoundFiles[n])
            sounds[n] = renderer->LoadSound(kSoundFiles[n]);
}

// Cuts the picture into four textures, numbered left to right and then down, which DrawPicture
// puts together in the same order. The caller must have checked that there is a renderer. Without
// the picture the quarters stay null and are not drawn.
void ZObjTitle::LoadPicture() {
    ZRenderer* renderer = ZCurrentRenderer();
    std::unique_ptr<ZBitmap> picture = renderer->LoadImage(kPicture);
    if (!picture)
        return;
    const int32_t w = picture->Width(), h = picture->Height();
    for (int32_t q = 0; q < 4; ++q) {
        const int32_t qx = q % 2, qy = q / 2;
        // The right and bottom ends are inclusive: for 640 x 480, q = 3 gives 320, 240 to 639,
        // 479. The halves are whole numbers, so an odd width or height loses its last column or
        // row.
        const ZTextureRect rect{qx * w / 2, qy * h / 2, qx * w / 2 + w / 2 - 1,
                                qy * h / 2 + h / 2 - 1};
        quarters[q] = std::make_unique<ZImage>(renderer);
        quarters[q]->layout = kDesignLayout;
        quarters[q]->texture = renderer->CreateTextureFromBitmap(nullptr, picture.get(), 0, &rect);
    }
}

void ZObjTitle::Update(float dt) {
    // A title without its rectangles has no screen a player could use: it hands over at once,
    // as "new game" does, rather than hold the game behind a picture nobody can leave.
    if (rects.Count() == 0 && !handedOver) {
        handedOver = true;
        std::fprintf(stderr, "duskhall: %smenurect.ini: no menu screens; a new game starts\n",
                     MenuFolder);
        SetScriptValue("$GameStatus", "New", 0, true);
    }
    elapsed += dt;
    // Collects the steps since the last draw, and Draw empties it again, so fades keep time at any
    // drawing rate: two steps of 0.01 before one draw move a fade by 0.02.
    frameTime += dt;
    // The chat line reads the IME only in the room, so that the text fields of the other
    // screens get what is typed there.
    if (Program().logosShown && Program().screen == LobbyRoom)
        RunChatLine();
    if (logoClock > 0.0f && logoClock < 4.0f)
        logoClock = std::min(4.0f, logoClock + dt);
    // The mouse is read every step, so that no press or release between two draws is lost.
    ZInputDevice* mouse = ZTheActionMap().Mouse();
    if (!mouse)
        return;
    cursorX += float(mouse->Query(kQueryAxis, kAxisX));
    cursorY += float(mouse->Query(kQueryAxis, kAxisY));
    for (int32_t b = 0; b < 3; ++b) {
        const int32_t down = mouse->Query(kQueryButton, b) ? 1 : 0;
        const int32_t last = buttons[b] & 1;
        // Bit 2 keeps a press, bit 3 a release, until the next draw sees them.
        int32_t latched = buttons[b] & 12;
        if (down && !last)
            latched |= 4;
        if (!down && last)
            latched |= 8;
        // Bit 0 is the button now, bit 1 the step before. A press and a release between two draws
        // are both kept: the first step gives 4 + 1 = 5, the second 12 + 2 = 14, which ReadInput
        // takes as a click. The history in bits 4 and 5 is dropped here.
        buttons[b] = latched | (last << 1) | down;
    }
}

void ZObjTitle::ReadInput() {
    // The history a draw sees: a release since the last draw counts as a click, a press as a
    // press, else the buttons as they are.
    for (int32_t& b : buttons) {
        // Without a latch the two low bits are the history: 0 is up, 3 is held. The release is
        // tested before the press, so a whole click between two draws counts as 2 and not as a
        // press.
        int32_t history = b & 3;
        if (b & 8)
            history = 2;
        else if (b & 4)
            history = 1;
        // Dropping the latches shows each edge to one draw; keeping bit 0 lets the next Update
        // compare with the true last state instead of finding a press that is not new.
        b = (b & 1) | (history << 4); // bits 4-5 hold this draw's history
    }
    if (History(0) == 1)
        if (ZInputDevice* keyboard = ZTheActionMap().Keyboard())
            keyboard->Reset();
}

void ZObjTitle::Draw(ZView* view) {
    if (!view)
        return;
    const ZScreenSize size = ZScreenSize::Of(view);
    cursorX = std::clamp(cursorX, 0.0f, size.width);
    cursorY = std::clamp(cursorY, 0.0f, size.height);
    ReadInput();
    drawnTexts.clear();
    // One character is taken per draw. A handler that uses it sets keyCode back to 0, as
    // CaptureKey does, so that the test for Escape later in the draw does not act on it too.
    keyCode = 0;
    if (ZInputDevice* keyboard = ZTheActionMap().Keyboard())
        keyCode = keyboard->Query(kQueryCharacter, 0);
    TitleProgram& program = Program();
    if (!program.logosShown) {
        RunStartup(view);
        frameTime = 0.0f;
        return;
    }
    program.screen = RunScreen(view);
    frameTime = 0.0f;
}

// Ends the logo phase by time, click or key, and otherwise draws it. Draw ignores the return
// value; logosShown is what switches it to RunScreen. As Draw returns right after this call, the
// click or key that skips the logos does not reach the menu.
int32_t ZObjTitle::RunStartup(ZView* view) {
    // A click or a key skips the logos.
    const bool skip = History(0) == 2 || keyCode != 0;
    if (elapsed > LogoEnd || skip) {
        Program().logosShown = true;
        fade = 0.0f;
        return 0;
    }
    if (elapsed <= LogoStart)
        return 0;
    // Update advances logoClock just while it is above 0, so this tiny value starts it at the
    // first draw after LogoStart.
    if (logoClock == 0.0f)
        logoClock = 0.0001f;
    plain->DrawRect(view, ZRectF{0, 0, 642, 482}, kFlagsBlack, 0xFF000000);
    // One value serves as brightness and as distance. It climbs from 0 to 255 in the 4 seconds
    // after which Update holds the clock, and leaves the three icons at 192, 9, at 9, 215 and at
    // 375, 215.
    const float b = logoClock * 0.25f * 255.0f;
    const uint32_t colour = GreyColour(Grey(b));
    DrawIcon(view, "greled", 192.0f, b - 246.0f, colour, kFlagsAdd, false);
    DrawIcon(view, "figurewright", b - 246.0f, 470.0f - b, colour, kFlagsAdd, false);
    DrawIcon(view, "grelmark", 630.0f - b, 470.0f - b, colour, kFlagsAdd, false);
    return 0;
}

// Turns the stored number into a screen. The redirecting cases return before anything is drawn and
// take one draw each: 17 goes to 2 and from there to MainMenu. Number 2 is also the target of item
// 66 on the LobbyLan screen.
int32_t ZObjTitle::RunScreen(ZView* view) {
    int32_t screen = Program().screen;
    switch (screen) {
        case Quit:
            if (world) {
                // The exit goes to the console object when there is one, else to "main". Returning
                // MainMenu afterwards keeps the next draw from sending it again.
                const bool console = world->FindObject("콘솔") != nullptr;
                world->SendMessage(console ? "콘솔" : "main", "exit", "");
            }
            return MainMenu;
        case 2:
            return MainMenu;
        case 12:
        case 14:
            return Options;
        case 17:
        case 19:
            return 2;
        case LobbyLan:
        case LobbyHost:
        case LobbyRoom:
            screen = EnterLobby(screen);
            break;
        default:
            break;
    }
    const ScreenDef* def = FindScreen(screen);
    if (!def)
        return MainMenu;
    // Start of a visit. RunMenu sets shownScreen to -1 when a fade-out ends, so this also runs
    // when the target is the same screen, as after KeyOk. The key selection is dropped, or a cell
    // left waiting would take the first key typed on return.
    if (shownScreen != screen) {
        shownScreen = screen;
        letters.Reset();
        fade = 0.0f;
        glowItem = -1;
        glowClock = 0.0f;
        selectedRow = selectedCell = -1;
        if (screen == LoadGame)
            ReadSlotTitles();
        if (screen == NameEntry && !imeReset) {
            imeReset = true;
            if (ZInputDevice* ime = ZTheActionMap().Ime())
                ime->Reset();
        }
    }
    return RunMenu(view, *def);
}

float ZObjTitle::FadeValue() const {
    return fade;
}

// Draws from back to front, with a dialog and the cursor last, and acts on input once it knows
// what the cursor is over. result stays def.number unless a fade-out ends, an act jumps at once or
// the exit dialog is done.
int32_t ZObjTitle::RunMenu(ZView* view, const ScreenDef& def) {
    int32_t result = def.number;
    const bool mainMenu = def.number == MainMenu;
    fade = std::min(FadeTime, fade + frameTime);
    const float f = fade;
    // The fade-in levels have twice the factor of the fade-out levels: an outline gets 88 * f or
    // 44 * g, both 44 at f = 0.5 and g = 1, so the brightness does not jump when a fade-out starts
    // there. At fadeOutTime 0.25 g is 0.5.
    const float g = 1.0f - 2.0f * std::min(fadeOutTime, FadeTime);
    DrawPicture(view);
    DrawFrame(view, mainMenu);

    // The title's rolling letters.
    if (const ZMenuTexts::Text* t = titles.Find(def.title)) {
        if (world)
            letters.Step(t->text, world->Random());
        if (titleFont)
            titleFont->DrawText(view, t->x, t->y, letters.Text(), kFlagsTitle,
                                fadingOut ? GreyColour(Grey(255 * g)) : GreyColour(Grey(510 * f)));
    }

    // Which item the cursor is over (none while fading or under a dialog).
    const bool dialog = exitDialog || saveDialog;
    // Stays -1 during a fade-out or under a dialog, which blocks clicks, glow and pointing on the
    // screen in one place. The value is the item's rectangle number, not its position in the
    // table.
    int32_t over = -1;
    const Item* overItem = nullptr;
    if (!fadingOut && !dialog)
        for (const Item& item : def.items) {
            const ZMenuRects::Rect* r = rects.At(item.index);
            if (!r || !CursorIn(r->rect, view))
                continue;
            if (item.act == Act::Slot && !slotTitles[item.arg][0])
                continue; // an empty slot is inactive
            over = item.index;
            overItem = &item;
            break;
        }
    hovered = over;
    if (overItem && overItem->act == Act::Point)
        PointHostField(overItem->arg);
    if (over != glowItem) {
        glowItem = over;
        glowClock = 0.0f;
    } else {
        // Runs from 0 to 1 in a second and then rests at 1.1. There the halo's level in DrawLarge,
        // (1 - 1.1) * 50, is negative and becomes 0, so the halo is gone while the white text
        // stays.
        glowClock = glowClock >= 1.0f ? 1.1f : std::min(1.0f, glowClock + frameTime);
    }
    const uint32_t outlineGrey = static_cast<uint32_t>(fadingOut ? Grey(44 * g) : Grey(88 * f));

    // Boxes: the screen's own and every hot item's.
    for (const char* box : def.boxes)
        if (const ZMenuRects::Rect* r = rects.Find(box))
            DrawOutline(view, r->rect, outlineGrey);
    for (const Item& item : def.items) {
        const ZMenuRects::Rect* r = rects.At(item.index);
        if (!r || item.act == Act::Thumb)
            continue;
        DrawOutline(view, r->rect, outlineGrey);
        if (item.index == over && item.act != Act::None) {
            const uint32_t fill = GreyColour(fadingOut ? Grey(31 * g) : Grey(62 * f));
            // While the button is down the same fill is added a second time: level 62 twice gives
            // 124 on black.
            FillBox(view, r->rect, fill, kFlagsAdd | kFlagsOutline);
            if (buttons[0] & 1)
                FillBox(view, r->rect, fill, kFlagsAdd | kFlagsOutline);
        }
    }

    // Texts.
    pending.clear();
    for (const TextRef& ref : def.texts)
        DrawText(view, ref.name, ref.dimmed, ref.item >= 0 && ref.item == over);
    // Line k stands at 184 + 30 * k, slot 3 at 274, and glows for item 89 + k. The slot items in
    // Screens() must therefore keep consecutive numbers, with arg equal to k.
    if (def.number == LoadGame)
        for (int32_t k = 0; k < SlotCount; ++k)
            if (slotTitles[k][0])
                DrawLarge(view, 242.0f, 184.0f + 30.0f * k, slotTitles[k],
                          static_cast<uint32_t>(Grey(380 * f)), over == 89 + k);
    if (def.number == LoadStart)
        DrawLarge(view, 242.0f, 154.0f, slotTitles[std::clamp(slot, 0, SlotCount - 1)],
                  static_cast<uint32_t>(Grey(380 * f)), false);
    if (def.number == GameOptions && gameOption)
        if (const ZMenuRects::Rect* r = rects.At(101)) {
            FillBox(view, r->rect, GreyColour(Grey(200 * f)), kFlagsAdd | kFlagsOutline);
            DrawIcon(view, "checkbutton", r->rect.x, r->rect.y, 0xFFFFFFFF, kFlagsAdd, false);
        }
    if (def.number == NameEntry) {
        // Field k has rectangle 21 + k and is active when activeField is k. RunTextField takes
        // characters out of the IME's queue, so it is called for the active field alone; otherwise
        // the first field would take letters meant for the second.
        for (int32_t field = 0; field < 2; ++field) {
            const ZMenuRects::Rect* r = rects.At(21 + field);
            if (!r)
                continue;
            char* text = field == 0 ? familyName : givenName;
            if (field == activeField && !dialog && !fadingOut)
                RunTextField(text, NameSize + 1);
            DrawField(view, r->rect.x + 10, r->rect.y + 7, text, field == activeField);
        }
    }
    if (def.number == PhoneNumber)
        if (const ZMenuRects::Rect* r = rects.At(33)) {
            if (!dialog && !fadingOut)
                RunTextField(phoneNumber, sizeof phoneNumber);
            DrawSmall(view, r->rect.x + 10, r->rect.y + 7, phoneNumber,
                      static_cast<uint32_t>(Grey(510 * f)));
        }
    if (def.number == KeyConfig)
        RunKeyConfig(view);
    if (IsLobby(def.number))
        RunLobbyScreen(view, def.number);
    if (!statusLine.empty())
        DrawSmall(view, kDescriptionX, kDescriptionY + 18.0f, statusLine.c_str(),
                  static_cast<uint32_t>(Grey(510 * f)));
    if (screenFont) {
        // Large texts have just been queued until now. Drawing them here puts them over the boxes
        // and under a dialog and the cursor.
        FlushLarge();
        screenFont->DrawAll(view);
    }

    // Dialogs take the input while open.
    if (exitDialog)
        RunExitDialog(view, result);
    else if (saveDialog)
        RunSaveDialog(view, result);

    if (fadingOut) {
        fadeOutTime += frameTime;
        if (fadeOutTime > FadeTime) {
            fadingOut = false;
            fadeOutTime = 0.0f;
            shownScreen = -1; // the target starts its own fade-in, even when it is this screen
            result = fadeTarget;
        }
    } else if (!dialog) {
        // dialog still holds the state from before the dialog ran. The click or Escape that closed
        // a dialog in this draw therefore does not act on the screen below as well.
        int32_t cursor = 0;
        if (overItem)
            cursor = overItem->act == Act::None ? 0 : IsTextField(over) ? 2 : 1;
        // History 2 is the release, so an item acts when the button comes up over it, wherever it
        // went down. A click goes before an Escape in the same draw, and while a key cell waits,
        // Escape belongs to CaptureKey.
        if (overItem && overItem->act != Act::None && History(0) == 2)
            result = RunAction(def, *overItem);
        else if (keyCode == kKeyEscape && !(def.number == KeyConfig && selectedRow >= 0))
            result = RunEscape(def);
        DrawCursor(view, cursor);
    }
    return result;
}

// Returns the screen for the next draw. Acts with a fade return the present screen and leave the
// change to RunMenu; Now, Host and HostGo return a number at once, without a fade-out, and a new
// screen still fades in on its first draw.
int32_t ZObjTitle::RunAction(const ScreenDef& def, const Item& item) {
    switch (item.act) {
        case Act::None:
            break;
        case Act::Go:
            StartFade(item.target, item.sound);
            if (def.number == NameEntry)
                imeReset = false; // the next visit resets the IME again
            break;
        case Act::Exit:
            Play(SoundConfirm);
            exitDialog = true;
            break;
        case Act::Normal:
            SetScriptValue("$GameLavel", nullptr, 1, false);
            StartFade(item.target, item.sound);
            break;
        case Act::NewGame:
            SetScriptValue("$GameStatus", "New", 0, true);
            StartFade(item.target, item.sound);
            break;
        case Act::Field:
            activeField = item.arg;
            break;
        case Act::Slot:
            slot = item.arg;
            StartFade(item.target, item.sound);
            break;
        case Act::LoadOk:
            Play(item.sound);
            LoadSaved(slot);
            break;
        case Act::Toggle:
            Play(item.sound);
            gameOption = !gameOption;
            break;
        case Act::SaveDlg:
            Play(item.sound);
            saveDialog = true;
            break;
        case Act::Preset:
            Play(item.sound);
            // Changes the table in memory; the files and the action map follow when StoreKeys
            // runs. Selection and offset are row numbers of the old table, so they are reset.
            keys.LoadKeyTable(item.arg == 0 ? BasicKeyFile : AdvancedKeyFile);
            selectedRow = selectedCell = -1;
            listOffset = 0;
            break;
        case Act::Switch:
            Play(item.sound);
            if (item.arg == 0)
                keys.runByRightDoubleClick ^= 1;
            else
                keys.invertMouseY ^= 1;
            break;
        case Act::KeyOk:
            Play(item.sound);
            // The fade starts whether or not the save worked; a failure shows in statusLine.
            StoreKeys();
            StartFade(item.target, 0);
            break;
        case Act::ScrollUp:
        case Act::ScrollDown:
        case Act::Thumb:
        case Act::Point:
            break; // held, not clicked: see the key list; pointed at, not clicked
        case Act::Now:
            Play(item.sound);
            return item.target;
        case Act::Host:
            return HostAction(item.target, item.sound);
        case Act::HostGo:
            return HostGoAction(item.target, item.sound);
        case Act::Chime:
        case Act::Back:
            Play(item.sound);
            break;
    }
    return def.number;
}

int32_t ZObjTitle::RunEscape(const ScreenDef& def) {
    const Item& e = def.escape;
    if (e.act == Act::Exit) {
        Play(e.sound);
        exitDialog = true;
    } else if (e.act == Act::SaveDlg) {
        Play(e.sound);
        saveDialog = true;
    } else if (e.act == Act::Go || e.act == Act::Back) {
        StartFade(e.target, e.sound);
    }
    return def.number;
}

// Records the target and no more; RunMenu counts the time and changes the screen. A second call
// during a fade would restart it with the new target.
void ZObjTitle::StartFade(int32_t target, int32_t sound) {
    if (sound)
        Play(sound);
    fadingOut = true;
    fadeOutTime = 0.0f;
    fadeTarget = target;
}

// The range and null tests make number 0, the gaps in kSoundFiles and sounds that did not load
// silent.
void ZObjTitle::Play(int32_t number) {
    if (number > 0 && number < int32_t(std::size(sounds)) && sounds[number])
        sounds[number]->Play(0);
}

// Writes a global of the script parser, creating it when missing. isText decides whether text or
// number is used; the other is ignored. Without a world or an object "ScriptParser" nothing is
// written.
void ZObjTitle::SetScriptValue(const char* name, const char* text, int32_t number, bool isText) {
    auto* parser =
        dynamic_cast<ZScriptParser*>(world ? world->FindObject("ScriptParser") : nullptr);
    if (!parser)
        return;
    if (ZScriptValue* value = parser->FindOrCreateGlobal(name)) {
        if (isText)
            value->SetString(text);
        else
            value->SetInt(number);
    }
}

void ZObjTitle::LoadSaved(int32_t k) {
    if (!world)
        return;
    char number[16];
    std::snprintf(number, sizeof number, "%d", k);
    // The message is sent through the member world after this call, and control then returns to
    // RunMenu, which still draws the cursor. The object has to survive the call, so its removal
    // must come later.
    world->DeleteObject(this, false);
    world->SendMessage("main", "LOADSCENE", number);
}

// Reads the files once per title object: slotsRead stops later visits, so a title does not show
// saves made after its first visit to LoadGame.
void ZObjTitle::ReadSlotTitles() {
    if (slotsRead)
        return;
    slotsRead = true;
    for (int32_t k = 0; k < SlotCount; ++k) {
        char path[32];
        std::snprintf(path, sizeof path, "save/zsav%d.sav", k);
        slotTitles[k][0] = 0;
        std::unique_ptr<ZFile> file = ZOpenFile(path, kFileReadBlock);
        if (!file)
            continue;
        char title[SlotTitleSize + 1] = {};
        const int32_t got = file->Read(title, SlotTitleSize);
        // Ends the text where the read ended, with a negative count taken as 0. The buffer has one
        // byte more than is asked for, so the terminator fits after a full read too.
        title[std::max(0, got)] = 0;
        // The title is text up to its first terminator; a file without one still shows a title.
        ZCopyText(slotTitles[k], sizeof slotTitles[k], title,
                  ZCp949Fit(title, std::strlen(title), SlotTitleSize));
        // An empty title makes RunMenu treat the slot as inactive, so a file with data gets "?"
        // and can still be picked.
        if (!slotTitles[k][0] && got > 0)
            ZCopyText(slotTitles[k], sizeof slotTitles[k], "?");
    }
}

void ZObjTitle::RunTextField(char* field, size_t capacity) {
    ZInputDevice* ime = ZTheActionMap().Ime();
    if (!ime)
        return;
    // Letters are collected apart and join the field in one go below, so a batch that does not fit
    // is dropped as a whole.
    std::string collected;
    for (int32_t c; (c = ime->Query(kQueryCharacter, 0)) != 0;) {
        if (c == kKeyBackspace) {
            size_t n = std::strlen(field);
            if (n > 0) {
                // The last character is two bytes when its last byte is 128 or more.
                const bool wide = static_cast<unsigned char>(field[n - 1]) >= 0x80 && n >= 2;
                field[n - (wide ? 2 : 1)] = 0;
            }
            continue;
        }
        if (c == kKeyEnter) {
            // Moves between fields 0 and 1. RunMenu handles field 0 first, so after an Enter there
            // the rest of the queue goes into field 1 in the same draw; after an Enter in field 1
            // it waits for the next draw.
            activeField ^= 1;
            break;
        }
        if (c == kKeyEscape || c == kKeyConsole || c == kKeyUp || c == kKeyDown)
            break;
        if ((c >= 32 && c <= 95) || (c >= 97 && c <= 122)) {
            collected += static_cast<char>(c);
        } else if ((c & 255) >= 128) {
            // The first byte of a two-byte character sits in the low half: 0xD1C7 adds C7 and then
            // D1.
            collected += static_cast<char>(c & 255);
            collected += static_cast<char>((c >> 8) & 255);
        }
    }
    const size_t n = std::strlen(field);
    // Strictly less leaves a byte for the terminator: with capacity 16 a field of 12 bytes takes 3
    // more, and 4 are refused. Refusing the whole batch also keeps a two-byte character from being
    // cut. A field of more than 20 bytes takes nothing, whatever its capacity.
    if (!collected.empty() && n <= 20 && n + collected.size() < std::min<size_t>(80, capacity)) {
        std::memcpy(field + n, collected.data(), collected.size());
        field[n + collected.size()] = 0;
    }
}

// Dialogs.

void ZObjTitle::RunExitDialog(ZView* view, int32_t& result) {
    // The dialog has two phases. A yes starts the exit sound and sets exitConfirmed; from the next
    // draw on, answers are ignored until the sound has ended, and then result becomes Quit, which
    // RunScreen turns into the exit message.
    FillBox(view, ZRectF{170, 150, 300, 200}, kDialogColour, kFlagsDialog);
    for (float y = 150; y <= 348; y += 2)
        plain->DrawLine(view, 170, y, 470, y, kFlagsDialogLines, 0xFF000000);
    DrawOutline(view, ZRectF{173, 153, 295, 24}, 0xFF);
    DrawOutline(view, ZRectF{170, 150, 300, 200}, 0xFF);
    for (const char* name : {"temp_txt", "exit_txt_doc", "exit_txt_txt1", "exit_txt_txt2"})
        if (const ZMenuTexts::Text* t = texts.Find(name)) {
            drawnTexts += name;
            drawnTexts += ' ';
            if (t->Large()) {
                if (dialogFont) {
                    dialogFont->Clear();
                    dialogFont->Queue(t->x, t->y, t->text, kFlagsAdd, 0xFFFFFFFF);
                    dialogFont->Upload();
                    dialogFont->DrawAll(view);
                }
            } else {
                DrawSmall(view, t->x, t->y, t->text, 0xFF);
            }
        }
    int32_t over = -1;
    for (int32_t index : {38, 39})
        if (const ZMenuRects::Rect* r = rects.At(index)) {
            DrawOutline(view, r->rect, 0xFF);
            if (CursorIn(r->rect, view)) {
                over = index;
                FillBox(view, r->rect, GreyColour(62), kFlagsAdd | kFlagsOutline);
            }
        }
    hovered = over;
    if (exitConfirmed) {
        // The exit sound plays to its end before the program stops.
        if (!sounds[SoundExit] || !sounds[SoundExit]->IsPlaying()) {
            exitConfirmed = false;
            exitDialog = false;
            result = Quit;
        }
    } else if ((over == 38 && History(0) == 2) || keyCode == kKeyEnter) {
        Play(SoundExit);
        exitConfirmed = true;
    } else if ((over == 39 && History(0) == 2) || keyCode == kKeyEscape) {
        Play(SoundBack);
        exitDialog = false;
    }
    DrawCursor(view, over >= 0 ? 1 : 0);
}

// Both answers leave for Controls and differ in the call of StoreKeys: after a no, the files and
// the action map stay as they were. Answers are taken by click alone, while the exit dialog also
// knows Enter and Escape.
void ZObjTitle::RunSaveDialog(ZView* view, int32_t& result) {
    FillBox(view, ZRectF{170, 150, 300, 200}, kDialogColour, kFlagsDialog);
    DrawOutline(view, ZRectF{170, 150, 300, 200}, 0xFF);
    for (const char* name :
         {"temp_txt", "keysetcenc_txt_doc", "keysetcenc_txt_doc1", "keysetcenc_txt_doc2"})
        if (const ZMenuTexts::Text* t = texts.Find(name)) {
            drawnTexts += name;
            drawnTexts += ' ';
            DrawSmall(view, t->x, t->y, t->text, 0xFF);
        }
    int32_t over = -1;
    for (int32_t index : {38, 39})
        if (const ZMenuRects::Rect* r = rects.At(index)) {
            DrawOutline(view, r->rect, 0xFF);
            if (CursorIn(r->rect, view)) {
                over = index;
                FillBox(view, r->rect, GreyColour(62), kFlagsAdd | kFlagsOutline);
            }
        }
    hovered = over;
    if (over == 38 && History(0) == 2) {
        StoreKeys();
        saveDialog = false;
        StartFade(Controls, SoundBack);
    } else if (over == 39 && History(0) == 2) {
        saveDialog = false;
        StartFade(Controls, SoundBack);
    }
    (void)result;
    DrawCursor(view, over >= 0 ? 1 : 0);
}

// Writes two files: UserKeyFile, which LoadResources reads back for the key screen, and
// KeySetFile, which the action map loads. The steps run in order and stop at the first failure;
// the reason goes to the status line and the action map keeps its old keys.
void ZObjTitle::StoreKeys() {
    std::string reason, table, keySet;
    // Installed, the files go below the player's own folder, where the reads look first.
    const ZDataPaths& paths = ZTheDataPaths();
    if (paths.PrepareWrite(UserKeyFile, table, &reason) &&
        paths.PrepareWrite(KeySetFile, keySet, &reason) &&
        keys.Store(table.c_str(), keySet.c_str(), reason)) {
        statusLine.clear();
        ZActionMap& map = ZTheActionMap();
        // Loaded by the plain name and not by the prepared path in keySet: the player's folder is
        // searched first, so this finds the file just written. The new keys work at once.
        map.LoadActionMap(KeySetFile);
        map.SetSwitches(keys.runByRightDoubleClick != 0, keys.invertMouseY != 0);
        return;
    }
    statusLine = "SAVE FAILED " + reason;
    std::fprintf(stderr, "duskhall: key table not saved: %s\n", reason.c_str());
}

// The key configuration screen's list, cells and capture.

void ZObjTitle::RunKeyConfig(ZView* view) {
    const float f = fade;
    const ZMenuRects::Rect* top = rects.Find("keydefauBox1");
    const ZMenuRects::Rect* bottom = rects.Find("keydefauBox2");
    // The list lies between the bottom of one box and the top of the other, with fixed limits when
    // they are missing. From 130 to 380 there are 250 units, so 16 whole rows of 15, and a table
    // of 40 rows gives a maxOffset of 24.
    const float windowTop = top ? top->rect.y + top->rect.height : 130.0f;
    const float windowBottom = bottom ? bottom->rect.y : 380.0f;
    const int32_t rowCount = static_cast<int32_t>(keys.rows.size());
    const int32_t visibleRows =
        std::max(1, static_cast<int32_t>((windowBottom - windowTop) / kRowPitch));
    const int32_t maxOffset = std::max(0, rowCount - visibleRows);
    // Scrolling while the left button is held on the arrows.
    if ((buttons[0] & 1) && !fadingOut && !saveDialog && !exitDialog) {
        if (hovered == 43)
            listOffset = std::max(0, listOffset - 1);
        else if (hovered == 44)
            listOffset = std::min(maxOffset, listOffset + 1);
    }
    // A preset may bring a shorter table, so the offset is put back into range before it indexes
    // rows.
    listOffset = std::clamp(listOffset, 0, maxOffset);
    const bool click = History(0) == 2 && !fadingOut && !saveDialog && !exitDialog;
    const uint32_t grey = static_cast<uint32_t>(Grey(510 * f));
    for (int32_t i = listOffset; i < rowCount; ++i) {
        ZKeyTable::Row& row = keys.rows[static_cast<size_t>(i)];
        const float y = windowTop + kRowPitch * float(i - listOffset);
        if (y + kRowPitch > windowBottom)
            break;
        if (row.Heading())
            DrawLarge(view, row.x, y, row.name, grey, false);
        else
            DrawSmall(view, row.x, y, row.name, grey);
        for (int32_t k = 0; k < ZKeyTable::Cells; ++k) {
            const ZKeyTable::Cell& cell = row.cells[k];
            const float cx = row.x + kLabelOffset + kCellStep * float(k);
            // The label of a fixed cell starts with a marker byte that is not shown. Such cells
            // are drawn at half brightness and cannot be selected.
            const char* label = cell.Fixed() ? cell.label + 1 : cell.label;
            if (std::strcmp(label, ZKeyTable::EmptyLabel) != 0)
                DrawSmall(view, cx, y, label, cell.Fixed() ? grey / 2 : grey);
            const ZRectF box{cx, y, row.width, row.height};
            if (click && CursorIn(box, view) && !cell.Fixed()) {
                selectedRow = i;
                selectedCell = k;
            }
            // The waiting cell blinks with a period of 1 / 1.2, about 0.83 seconds, and is lit in
            // the second half, as in DrawField.
            if (i == selectedRow && k == selectedCell && std::fmod(1.2f * elapsed, 1.0f) > 0.5f)
                FillBox(view, box, GreyColour(Grey(120 * f)), kFlagsAdd | kFlagsOutline);
        }
    }
    for (int32_t s = 0; s < 2; ++s)
        if (const ZMenuRects::Rect* r = rects.At(48 + s))
            if (s == 0 ? keys.runByRightDoubleClick : keys.invertMouseY)
                DrawIcon(view, "checkbutton", r->rect.x, r->rect.y, 0xFFFFFFFF, kFlagsAdd, false);
    for (const char* name : {"upbutton", "downbutton"})
        DrawIcon(view, name, 0, 0, GreyColour(Grey(510 * f)), kFlagsAdd, true);
    if (const ZMenuRects::Rect* thumb = rects.At(45)) {
        // The thumb takes the same share of the window as the visible rows take of all rows. In a
        // window of 250, 16 of 40 rows give 0.4, a thumb of 100 and a travel of 150; offset 12 of
        // 24 puts it 75 below the top.
        const float span = windowBottom - windowTop;
        const float share = rowCount > 0 ? std::min(1.0f, float(visibleRows) / float(rowCount)) : 1;
        const float travel = span * (1 - share);
        // Dragging the thumb: the list follows the cursor, the thumb kept in the window, the
        // offset rounded down to whole rows.
        const ZScreenSize size = ZScreenSize::Of(view);
        const float pointer = size.height > 0 ? cursorY * ZLayout::DesignHeight / size.height : 0;
        const float thumbY =
            windowTop + (maxOffset > 0 ? travel * float(listOffset) / float(maxOffset) : 0);
        if (History(0) == 1 && hovered == 45) {
            dragging = true;
            // Keeps the point where the thumb was grabbed, so that it does not jump to the cursor
            // when the drag begins.
            dragGrab = pointer - thumbY;
        }
        if (!(buttons[0] & 1))
            dragging = false;
        if (dragging && maxOffset > 0 && travel > 0) {
            const float moved = std::clamp(pointer - dragGrab - windowTop, 0.0f, travel);
            // Moved 80 of 150 with maxOffset 24 gives 12.8, so row 12. The rows were drawn above
            // already and follow at the next draw, while the thumb uses the new offset now.
            listOffset = static_cast<int32_t>(moved / travel * float(maxOffset));
        }
        const float y =
            windowTop + (maxOffset > 0 ? travel * float(listOffset) / float(maxOffset) : 0);
        FillBox(view, ZRectF{thumb->rect.x, y, thumb->rect.width, span * share},
                GreyColour(Grey(120 * f)), kFlagsAdd | kFlagsOutline);
    }
    if (selectedRow >= 0 && selectedRow < rowCount) {
        // The description comes before CaptureKey, because a captured key sets selectedRow to -1,
        // which is no row.
        DrawSmall(view, kDescriptionX, kDescriptionY,
                  keys.rows[static_cast<size_t>(selectedRow)].description, grey);
        if (!fadingOut && !saveDialog && !exitDialog)
            CaptureKey();
    } else if (hovered == 46) {
        DrawSmall(view, kDescriptionX, kDescriptionY,
                  "마우스 오른쪽 버튼으로 전진하는 기본설정입니다.", grey);
    } else if (hovered == 47) {
        DrawSmall(view, kDescriptionX, kDescriptionY,
                  "마우스 오른쪽 버튼으로 달리기모드가 되는 기본설정입니다.", grey);
    }
}

// Gives the selected cell the next key, or the right or middle mouse button, and ends the
// selection. The left button is not offered, since it selects cells. The caller must have checked
// that selectedRow is a row of the table.
void ZObjTitle::CaptureKey() {
    ZKeyTable::Row& row = keys.rows[static_cast<size_t>(selectedRow)];
    if (row.cells[selectedCell].Fixed())
        return;
    auto finish = [this] { selectedRow = selectedCell = -1; };
    if (Pressed(1)) {
        keys.Assign(selectedRow, selectedCell, ZKeyTable::MouseButton1, "RButton");
        finish();
        // Drops a key that came in the same draw; with the selection already gone, RunMenu would
        // take an Escape as leaving the screen.
        keyCode = 0;
        return;
    }
    if (Pressed(2)) {
        keys.Assign(selectedRow, selectedCell, ZKeyTable::MouseButton2, "MButton");
        finish();
        keyCode = 0;
        return;
    }
    const int32_t code = keyCode;
    if (code == 0)
        return;
    keyCode = 0; // consumed: Escape here does not open the save confirmation
    if (code == kKeyEscape || code == kKeyConsole) {
        // Escape and the console key empty the cell, so neither can be assigned.
        keys.Clear(selectedRow, selectedCell);
        finish();
        return;
    }
    const std::string label = ZKeyTable::KeyName(code);
    keys.Assign(selectedRow, selectedCell, code, label.empty() ? nullptr : label.c_str());
    finish();
}

// Drawing.

bool ZObjTitle::CursorIn(const ZRectF& r, ZView* view) const {
    // Rectangles are in design units and the cursor in view pixels, so the rectangle is scaled.
    // Right and bottom edges are left out, so touching boxes do not both match: 1280 wide, x 100
    // with width 50 covers 200 up to but not including 300.
    const ZScreenSize size = ZScreenSize::Of(view);
    const float sx = size.width / ZLayout::DesignWidth, sy = size.height / ZLayout::DesignHeight;
    return cursorX >= r.x * sx && cursorX < (r.x + r.width) * sx && cursorY >= r.y * sy &&
           cursorY < (r.y + r.height) * sy;
}

void ZObjTitle::DrawPicture(ZView* view) {
    for (int32_t q = 0; q < 4; ++q)
        if (quarters[q] && quarters[q]->texture)
            quarters[q]->DrawWhole(view,
                                   ZRectF{320.0f * float(q % 2), 240.0f * float(q / 2), 320, 240},
                                   kFlagsPicture, 0xFFFFFFFF);
}

void ZObjTitle::DrawFrame(ZView* view, bool mainMenu) {
    if (!plain)
        return;
    const uint32_t flags = mainMenu ? kFlagsLinesMain : kFlagsLines;
    for (float y = 0; y <= 478; y += 2)
        plain->DrawLine(view, 0, y, 640, y, flags, 0xFFC0C0C0);
    const float f = fade;
    const float g = 1.0f - 2.0f * std::min(fadeOutTime, FadeTime);
    const uint32_t grey = static_cast<uint32_t>(fadingOut ? Grey(44 * g) : Grey(88 * f));
    for (const char* box : {"smallrect", "bigrect", "back", "top", "종료"})
        if (const ZMenuRects::Rect* r = rects.Find(box))
            DrawOutline(view, r->rect, grey);
    const uint32_t iconColour = GreyColour(fadingOut ? Grey(255 * g) : Grey(510 * f));
    for (const char* icon : {"prev", "top", "exit"})
        DrawIcon(view, icon, 0, 0, iconColour, kFlagsAdd, true);
}

// Takes a level from 0 to 255 and not a colour: the 0xFF passed by the dialogs is full white.
void ZObjTitle::DrawOutline(ZView* view, const ZRectF& r, uint32_t grey) {
    if (!plain)
        return;
    const uint32_t colour = GreyColour(static_cast<int32_t>(grey));
    const uint32_t flags = kFlagsAdd | kFlagsOutline;
    const float x1 = r.x + r.width, y1 = r.y + r.height;
    plain->DrawLine(view, r.x, r.y, x1, r.y, flags, colour);
    plain->DrawLine(view, x1, r.y, x1, y1, flags, colour);
    plain->DrawLine(view, x1, y1, r.x, y1, flags, colour);
    plain->DrawLine(view, r.x, y1, r.x, r.y, flags, colour);
}

void ZObjTitle::FillBox(ZView* view, const ZRectF& r, uint32_t colour, uint32_t flags) {
    if (plain)
        plain->DrawRect(view, r, flags, colour);
}

// With atOwnPlace the icon goes to the place from its table, and x and y are ignored; otherwise
// they move it and the size from the table stays. An unknown name or an image without a texture
// draws nothing.
void ZObjTitle::DrawIcon(ZView* view, const char* name, float x, float y, uint32_t colour,
                         uint32_t flags, bool atOwnPlace) {
    const ZMenuIcons::Icon* icon = icons.Find(name);
    if (!icon || icon->image < 0 || icon->image >= ZMenuIcons::MaxImages)
        return;
    const ZImage* image = iconImages[icon->image].get();
    if (!image || !image->texture)
        return;
    ZRectF to = icon->destination;
    if (!atOwnPlace) {
        to.x = x;
        to.y = y;
    }
    image->Draw(view, icon->source, to, flags, colour);
}

// Large texts are brighter than small ones: at f = 0.5 the levels are 190 and 68, and a dimmed
// text has half of that. The name is added to drawnTexts, which Draw empties at its start.
void ZObjTitle::DrawText(ZView* view, const char* name, bool dimmed, bool glowing) {
    const ZMenuTexts::Text* t = texts.Find(name);
    if (!t)
        return;
    drawnTexts += name;
    drawnTexts += ' ';
    const float f = fade;
    const float g = 1.0f - 2.0f * std::min(fadeOutTime, FadeTime);
    if (t->Large()) {
        int32_t grey = fadingOut ? Grey(190 * g) : Grey(380 * f);
        if (dimmed)
            grey /= 2;
        DrawLarge(view, t->x, t->y, t->text, static_cast<uint32_t>(grey), glowing);
    } else {
        int32_t grey = fadingOut ? Grey(68 * g) : Grey(136 * f);
        if (dimmed)
            grey /= 2;
        DrawSmall(view, t->x, t->y, t->text, static_cast<uint32_t>(grey));
    }
}

void ZObjTitle::DrawLarge(ZView* view, float x, float y, const char* text, uint32_t grey,
                          bool glow) {
    if (!screenFont)
        return;
    const float f = fade;
    const int32_t shadow =
        fadingOut ? Grey(255 * (1.0f - 2.0f * std::min(fadeOutTime, FadeTime))) : Grey(510 * f);
    if (glow) {
        const float t = glowClock;
        // Eight copies move outwards and darken: at t = 0.5 they stand 5 units away, the diagonal
        // ones 3.5 each way, at level 25. While they move, FlushLarge finds new places and renders
        // the cache again; once t rests at 1.1 they stand still.
        const float r = 10.0f * t;
        const uint32_t halo = GreyColour(Grey((1.0f - t) * 50.0f));
        const float dx[8] = {0.7f * r, -0.7f * r, 0.7f * r, -0.7f * r, 0, 0, r, -r};
        const float dy[8] = {0.7f * r, 0.7f * r, -0.7f * r, -0.7f * r, r, -r, 0, 0};
        for (int32_t i = 0; i < 8; ++i)
            QueueLarge(x + dx[i], y + dy[i], text, kFlagsAdd, halo);
        QueueLarge(x, y, text, kFlagsAdd, 0xFFFFFFFF);
        return;
    }
    // The shadow lies one unit right and below and is queued first, before the text it belongs to.
    QueueLarge(x + 1, y + 1, text, kFlagsShadow, GreyColour(shadow));
    QueueLarge(x, y, text, kFlagsAdd, GreyColour(static_cast<int32_t>(grey)));
}

void ZObjTitle::QueueLarge(float x, float y, const char* text, uint32_t flags, uint32_t colour) {
    pending.push_back(PendingText{x, y, text ? text : "", flags, colour});
}

// The text cache is rendered and sent to its textures again only when the texts or their places
// change; a fade or a glow only changes the records' colours.
void ZObjTitle::FlushLarge() {
    // Entry i of pending, queued and the font's records belongs to the same text, so all three
    // counts must agree before the records are changed by index.
    bool same = pending.size() == queued.size() && screenFont->records.size() == queued.size();
    for (size_t i = 0; same && i < pending.size(); ++i)
        same = pending[i].x == queued[i].x && pending[i].y == queued[i].y &&
               pending[i].flags == queued[i].flags && pending[i].text == queued[i].text;
    if (same) {
        for (size_t i = 0; i < pending.size(); ++i)
            screenFont->records[i]->colour = pending[i].colour;
        return;
    }
    screenFont->Clear();
    queued.clear();
    for (const PendingText& t : pending)
        if (screenFont->Queue(t.x, t.y, t.text.c_str(), t.flags, t.colour))
            queued.push_back(t);
    if (queued.size() != pending.size())
        queued.clear(); // the cache was full: render again next time
    screenFont->Upload();
}

void ZObjTitle::DrawSmall(ZView* view, float x, float y, const char* text, uint32_t grey) {
    if (!smallFont)
        return;
    smallFont->colour = GreyColour(static_cast<int32_t>(grey));
    smallFont->DrawText(view, x, y, text);
}

// A text field as it is edited: while the blink is on, the IME's composition (or "_") follows.
void ZObjTitle::DrawField(ZView* view, float x, float y, const char* text, bool editing) {
    std::string shown = text;
    if (editing && std::fmod(1.2f * elapsed, 1.0f) > 0.5f) {
        // The character in composition is shown after the text but not stored; RunTextField adds
        // it once it is finished. It is unpacked low byte first, and a zero high part means a
        // single byte.
        int32_t composing = 0;
        if (ZInputDevice* ime = ZTheActionMap().Ime())
            composing = ime->Query(kQueryCharacter, kComposition);
        if (composing) {
            shown += static_cast<char>(composing & 255);
            if (composing >> 8)
                shown += static_cast<char>((composing >> 8) & 255);
        } else {
            shown += '_';
        }
    }
    DrawSmall(view, x, y, shown.c_str(), static_cast<uint32_t>(Grey(510 * fade)));
}

void ZObjTitle::DrawCursor(ZView* view, int32_t kind) {
    static const char* const kCursors[] = {"기본커서", "손커서", "입력커서", "이동커서"};
    cursorKind = std::clamp(kind, 0, 3);
    const char* name = kCursors[cursorKind];
    const ZScreenSize size = ZScreenSize::Of(view);
    // The cursor is kept in view pixels but DrawIcon wants design units: at 1280 wide, cursorX 640
    // puts the icon at (640 - 11) * 0.5 = 314.5. The shadow is drawn first, 2 pixels further right
    // and down.
    const float sx = size.width > 0 ? ZLayout::DesignWidth / size.width : 1.0f;
    const float sy = size.height > 0 ? ZLayout::DesignHeight / size.height : 1.0f;
    char shadow[40];
    std::snprintf(shadow, sizeof shadow, "%ss", name);
    DrawIcon(view, shadow, (cursorX - 9) * sx, (cursorY - 4) * sy, 0xFFFFFFFF, kFlagsCursorShadow,
             false);
    DrawIcon(view, name, (cursorX - 11) * sx, (cursorY - 6) * sy, 0xFFFFFFFF, kFlagsCursor, false);
}
