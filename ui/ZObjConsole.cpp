/*
 * Runs a drop-down command console with scrollback, command history and a fading overlay. While it
 * is the current input owner, Update feeds queued keys to ReadKeys; Enter splits a finished line
 * into verb and argument and hands them to Message, the same entry scripts use. Message handles a
 * few verbs here and forwards others to named world objects. openValue, from 0 to 1, drives the
 * fade, and updates go on after Close until it is back at 0.
 */
#include "ui/ZObjConsole.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "devices/ZInputDevice.h"
#include "devices/ZVideoDevice.h"
#include "foundation/ZText.h"
#include "render/ZCurrentRenderer.h"
#include "ui/ZActionMap.h"
#include "ui/ZLayout.h"
#include "world/ZCommands.h"
#include "world/ZWorld.h"

namespace {

enum : int32_t {
    kVerbTurn = 1,
    kVerbExit = 24,
    kVerbFov = 25,
    kVerbBspMode = 26,
    kVerbLoadScene = 28,
    kVerbSaveScene = 29,
    kVerbPrint = 54,
    kVerbNoClip = 74,
    kVerbReload = 75,
    kVerbBspCom = 76,
};

// Keyboard character codes the console reads.
enum : int32_t {
    kKeyBackspace = 8,
    kKeyEnter = 13,
    kKeyConsole = 96,
    kKeyUp = 147,
    kKeyDown = 148,
    kKeyPageUp = 151,
    kKeyPageDown = 152,
};

// In units of openValue per second: opening takes 2 seconds, closing 1.5.
constexpr float kOpenSpeed = 0.5f;
constexpr float kCloseSpeed = -2.0f / 3.0f;
constexpr int32_t kLinePitch = 20;
constexpr float kMargin = 5.0f;
constexpr uint32_t kOverlayFlags = 0x20700000; // depth always, no depth write, deferred
// Sets the input line apart from the scrollback: at full brightness 0xFFFAFAFA becomes 0xFFF0F0FA,
// leaving the lowest byte whole.
constexpr uint32_t kInputMask = 0xFFF0F0FF;
constexpr uint32_t kPixelLayout = ZLayout::Left | ZLayout::Top | ZLayout::PixelPos |
                                  ZLayout::PixelSize; // positions and sizes in pixels

// The console key (96) and the arrow and page keys (147 and up) must fail this test, or ReadKeys
// would type them instead of reaching its switch.
bool Typable(int32_t c) {
    return (c >= 32 && c <= 95) || (c >= 97 && c <= 122);
}

} // namespace

ZObjConsole::ZObjConsole() {
    SetInput("");
}

ZObjConsole::~ZObjConsole() {
    ZTheActionMap().ForgetInputOwner(this);
}

// Returns a new console with the welcome line in its ring. Without a renderer, font and background
// stay null; Draw checks both.
ZObjBase* ZObjConsole::Create(const char* args) {
    auto* console = new ZObjConsole();
    if (ZRenderer* renderer = ZCurrentRenderer()) {
        console->font = std::make_unique<ZConsoleFont>(renderer);
        console->font->layout = kPixelLayout;
        console->font->LoadKeyed(FontFile, 0);
        console->background = std::make_unique<ZImage>(renderer);
        console->background->layout = kPixelLayout;
        console->background->Load(BackgroundFile, 0);
    }
    console->Print(Welcome);
    console->SetFlags(kFlagDrawAfter, 0);
    return console;
}

// Saves the scrollback alone; the input, the history and the open state are lost.
void ZObjConsole::Save(ZSaveText& out, const char* name) {
    out.Format("Create ZObjConsole \"\"%s%s\n", name ? " as " : "", name ? name : "");
    if (!name)
        return;
    lines.Save(out, name);
}

bool ZObjConsole::Print(const char* text) {
    return lines.Add(text ? text : "");
}

void ZObjConsole::SetInput(const char* afterPrompt) {
    ZSetPromptLine(input, sizeof input, Prompt, afterPrompt);
}

void ZObjConsole::Open() {
    if (open)
        return; // a second push would outlive the one close
    // openValue is not reset, so a console reopened while closing brightens from where it stands.
    speed = kOpenSpeed;
    open = true;
    ZActionMap& map = ZTheActionMap();
    map.PushInputOwner(this);
    if (ZInputDevice* keyboard = map.Keyboard())
        keyboard->Reset();
    SetFlags(kFlagUpdate, 1);
}

void ZObjConsole::Close() {
    // kFlagUpdate stays set here, because Update still has to bring openValue down; it clears the
    // flag itself at 0.
    speed = kCloseSpeed;
    open = false;
    // Only the top owner may pop: another screen opened above the console keeps its place.
    ZActionMap& map = ZTheActionMap();
    if (map.TopOwner() == this)
        map.PopInputOwner();
}

int32_t ZObjConsole::Message(const char* verb, const char* args) {
    const char* a = args ? args : "";
    switch (VerbCode(verb)) {
        case kVerbTurn: {
            char word[32];
            NextWord(a, word);
            if (std::strcmp(word, "on") == 0)
                Open();
            else if (std::strcmp(word, "off") == 0)
                Close();
            break;
        }
        // The verb travels on unchanged, so the receiver sees the command as it was typed. Without
        // a world it is dropped.
        case kVerbExit:
        case kVerbFov:
        case kVerbLoadScene:
        case kVerbSaveScene:
            if (world)
                world->SendMessage("main", verb, a);
            break;
        case kVerbBspMode:
        case kVerbReload:
        case kVerbBspCom:
            if (world)
                world->SendMessage("배경", verb, a);
            break;
        case kVerbNoClip:
            if (world)
                world->SendMessage("유저", verb, a);
            break;
        case kVerbPrint:
            Print(a);
            break;
        default:
            break;
    }
    return 0;
}

void ZObjConsole::Update(float dt) {
    blink += dt;
    openValue += dt * speed;
    if (openValue < 0.0f)
        openValue = 0.0f;
    if (openValue > 1.0f)
        openValue = 1.0f;
    if (ZTheActionMap().CurrentOwner() == this)
        ReadKeys();
    // The clamp above stores exactly 0, so this equality holds once closing is done.
    if (openValue == 0.0f)
        SetFlags(~kFlagUpdate, 3);
}

void ZObjConsole::ReadKeys() {
    ZInputDevice* keyboard = ZTheActionMap().Keyboard();
    if (!keyboard)
        return;
    for (int32_t c; (c = keyboard->Query(3, 0)) != 0;) {
        if (Typable(c)) {
            const size_t length = std::strlen(input);
            // One byte is kept for the terminator. When the buffer is full, further characters are
            // read from the queue and dropped.
            if (length + 1 < sizeof input) {
                input[length] = static_cast<char>(c);
                input[length + 1] = 0;
            }
            continue;
        }
        // Each key handled below ends the read, and what follows in the queue waits for the next
        // update. That way keys typed after the closing key are not taken by a console that has
        // given up the input.
        const size_t prompt = std::strlen(Prompt);
        switch (c) {
            case kKeyBackspace:
                // The prompt is part of the buffer and must stay. Only single-byte characters are
                // typed here, so cutting one byte removes one character.
                if (std::strlen(input) > prompt)
                    input[std::strlen(input) - 1] = 0;
                return;
            case kKeyEnter:
                Enter();
                return;
            case kKeyConsole:
                Message("turn", "off");
                return;
            case kKeyUp:
                if (const char* entry = history.Back())
                    SetInput(entry);
                return;
            case kKeyDown:
                SetInput(history.Forward());
                return;
            // The page keys change how many lines are shown, one at a time between MinLines and
            // RingLines; they do not scroll.
            case kKeyPageUp:
                if (visible > MinLines)
                    --visible;
                return;
            case kKeyPageDown:
                if (visible < RingLines)
                    ++visible;
                return;
            default:
                break; // other keys type nothing
        }
    }
}

void ZObjConsole::Enter() {
    char command[InputCapacity];
    ZCopyText(command, sizeof command, input + std::strlen(Prompt));
    char verb[32] = {}, first[32] = {};
    // The widths of 31 match the 32-byte buffers. An empty command leaves both words empty: no
    // message is sent, but the line is still printed and stored.
    std::sscanf(command, "%31s %31s", verb, first);
    // The argument runs from its first word to the end; it is looked for after the verb, so a
    // verb that contains the word does not swallow it.
    const char* afterVerb = std::strstr(command, verb) + std::strlen(verb);
    // For "print in the box" the argument is "in the box"; a search from the start would find the
    // "in" inside "print".
    const char* argument = first[0] ? std::strstr(afterVerb, first) : nullptr;
    char line[InputCapacity];
    ZCopyText(line, sizeof line, input);
    if (verb[0])
        Message(verb, argument ? argument : "");
    // Printed after the command has run, so lines the command itself prints stand above its echo.
    // The echo includes the prompt, the history entry does not.
    Print(line);
    history.Store(command);
    SetInput("");
}

// Nothing slides: openValue changes the brightness and the background's alpha, while positions
// depend on the line count alone.
void ZObjConsole::Draw(ZView* view) {
    if (openValue <= 0.0f || !view)
        return;
    const ZScreenSize size = ZScreenSize::Of(view);
    int32_t n = visible;
    // Two rows beyond the lines are reserved, one of them for the input. At height 480, 30 lines
    // would need 640, so n becomes 480 / 20 - 2 = 22.
    if ((n + 2) * kLinePitch > size.height)
        n = int32_t(size.height) / kLinePitch - 2;
    const float top = float((n + 2) * kLinePitch);
    if (background && background->texture) {
        const uint32_t alpha = uint32_t(openValue * 250.0f);
        // The picture keeps the full screen size and is moved up until its lower edge meets the
        // console's. With 10 lines at height 480, top is 240 and the picture starts at -240.
        background->DrawWhole(view, ZRectF{0.0f, top - size.height, size.width, size.height},
                              kOverlayFlags, (alpha << 24) | 0xFFFFFF);
    }
    if (!font)
        return;
    const uint32_t e = uint32_t(openValue * 250.0f);
    // Text fades by brightness with alpha kept full: openValue 0.5 gives 125 (0x7D), so
    // 0xFF7D7D7D.
    const uint32_t grey = 0xFF000000 | (e << 16) | (e << 8) | e;
    // Older lines go higher: with n = 10 the newest is at y 205, the oldest at 25, and the input
    // follows at 225.
    for (int32_t k = 0; k < n; ++k)
        if (const char* line = lines.Newest(k))
            font->DrawAscii(view, kMargin, float((n - k) * kLinePitch) + kMargin, line,
                            kOverlayFlags, grey);
    const float y = float((n + 1) * kLinePitch) + kMargin;
    const float advance =
        font->DrawAscii(view, kMargin, y, input, kOverlayFlags, grey & kInputMask);
    // The underscore shows in the second half of each second. The font is laid out in pixels, so
    // the advance is added as it is.
    if (blink - std::floor(blink) > 0.5f)
        font->DrawAscii(view, kMargin + advance, y, "_", kOverlayFlags, grey & kInputMask);
}
