/*
 * Keeps recent chat lines and edits one input line. Opening makes the box an input owner; while it
 * is the current one, Update drains the IME's queue into the input buffer, and Enter echoes the
 * line locally and passes it to the network parser. The buffer starts with the prompt, and the
 * editing methods count on that. Draw shows the recent lines whether or not the box is open, and
 * the input line only while it is the top owner.
 */
#include "ui/ZObjChatBox.h"

#include <cmath>
#include <cstring>
#include <string>

#include "devices/ZInputDevice.h"
#include "foundation/ZText.h"
#include "render/ZCurrentRenderer.h"
#include "ui/ZActionMap.h"
#include "ui/ZLayout.h"
#include "world/ZCommands.h"
#include "world/ZWorld.h"

namespace {

enum : int32_t { kVerbTurn = 1, kVerbEcho = 2, kVerbPrint = 54 };

// Codes the IME's queue reports.
enum : int32_t {
    kKeyBackspace = 8,
    kKeyEnter = 13,
    kKeyEscape = 27,
    kKeyConsole = 96,
    kKeyUp = 147,
    kKeyDown = 148,
};

constexpr float kBlinkRate = 1.2f;

// Backtick and the codes 123 to 127 are not typed.
bool Typable(int32_t c) {
    return (c >= 32 && c <= 95) || (c >= 97 && c <= 122) || c >= 128;
}

} // namespace

ZObjChatBox::ZObjChatBox() {
    // Puts the prompt in place before any other method skips over it.
    SetInput("");
}

ZObjChatBox::~ZObjChatBox() {
    ZTheActionMap().ForgetInputOwner(this);
}

// Without a renderer the box has no font and Draw does nothing, but messages and lines still work.
ZObjBase* ZObjChatBox::Create(const char* args) {
    auto* chat = new ZObjChatBox();
    if (ZRenderer* renderer = ZCurrentRenderer()) {
        chat->font = std::make_unique<ZGlyphFont>(renderer);
        chat->font->Load(FontFile);
        chat->font->fixedPitch = 0;
        chat->font->colour = Colour;
        chat->font->drawFlags = DrawFlags;
    }
    chat->SetFlags(kFlagDrawAfter, 0);
    chat->lines.Add(Welcome);
    return chat;
}

// Only the shown lines are kept; the typed input, the history and the open state are not.
void ZObjChatBox::Save(ZSaveText& out, const char* name) {
    out.Format("Create ZObjChatBox \"\"%s%s\n", name ? " as " : "", name ? name : "");
    if (!name)
        return;
    lines.Save(out, name);
}

// The prompt lives in the buffer itself, so of its 80 bytes 2 go to "] " and 1 to the terminator,
// leaving 77 for typed text.
void ZObjChatBox::SetInput(const char* afterPrompt) {
    ZSetPromptLine(input, sizeof input, Prompt, afterPrompt);
}

void ZObjChatBox::Open() {
    ZActionMap& map = ZTheActionMap();
    if (ZInputDevice* ime = map.Ime())
        ime->Reset();
    map.PushInputOwner(this);
    SetFlags(kFlagUpdate, 1);
}

void ZObjChatBox::Close() {
    ZActionMap& map = ZTheActionMap();
    // PopInputOwner takes no owner, so popping while another object is on top would remove that
    // one instead.
    if (map.TopOwner() == this)
        map.PopInputOwner();
    SetFlags(~kFlagUpdate, 3);
}

int32_t ZObjChatBox::Message(const char* verb, const char* args) {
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
        // The two words are speaker and text: 나야 "hello there" becomes "[나야] hello there".
        case kVerbEcho: {
            char who[ZWorld::kNameCapacity];
            char text[InputCapacity];
            NextWord(NextWord(a, who), text);
            const std::string line = std::string("[") + who + "] " + text;
            lines.Add(line.c_str());
            break;
        }
        case kVerbPrint:
            // A line as it stood, for a saved game.
            lines.Add(a);
            break;
        default:
            break;
    }
    return 0;
}

// The low byte comes first: a packed 0xA1B0 gives the bytes B0 A1. The third byte stays 0 as the
// terminator, and without an IME the result is empty.
void ZObjChatBox::Composition(char out[3]) const {
    out[0] = out[1] = out[2] = 0;
    ZInputDevice* ime = ZTheActionMap().Ime();
    const int32_t packed = ime ? ime->Query(3, -2) : 0;
    out[0] = static_cast<char>(packed & 0xFF);
    out[1] = static_cast<char>((packed >> 8) & 0xFF);
}

void ZObjChatBox::Update(float dt) {
    blink += dt;
    if (ZTheActionMap().CurrentOwner() == this)
        ReadIme();
}

void ZObjChatBox::Append(int32_t code) {
    // A two-byte character arrives lead byte low; stored in memory order it is CP949 again.
    char bytes[2] = {static_cast<char>(code & 0xFF), static_cast<char>((code >> 8) & 0xFF)};
    if (code >= 128 && !(code >> 8))
        return; // half a character: the queue ended inside it
    const size_t n = code >= 128 ? 2 : 1;
    const size_t length = std::strlen(input);
    // A character goes in whole or not at all. At length 78 one more byte fits (78 + 1 + 1 = 80),
    // but a two-byte character would need 81.
    if (length + n + 1 > sizeof input)
        return;
    std::memcpy(input + length, bytes, n);
    input[length + n] = 0;
}

void ZObjChatBox::Backspace() {
    // The last character is found from the start: an extended syllable's trail byte may be a
    // letter (0xB1 0x41), so the last byte alone cannot tell.
    const size_t prompt = std::strlen(Prompt);
    const size_t length = std::strlen(input);
    if (length <= prompt)
        return;
    size_t last = prompt;
    // Steps over whole characters, with last at the start of the latest. For "] a" followed by B1
    // 41, last moves from 2 to 3 and the cut leaves "] a". A lone lead byte at the end counts as
    // one, so the walk stays inside the text.
    for (size_t i = prompt; i < length;) {
        last = i;
        i += (static_cast<unsigned char>(input[i]) >= 0x80 && i + 1 < length) ? 2 : 1;
    }
    input[last] = 0;
}

// Typed characters are taken in a run until the queue reports 0. A handled control key returns at
// once, leaving later keys queued, so that nothing typed after Escape reaches the closed box.
void ZObjChatBox::ReadIme() {
    ZInputDevice* ime = ZTheActionMap().Ime();
    if (!ime)
        return;
    for (int32_t c; (c = ime->Query(3, 0)) != 0;) {
        if (Typable(c) && c != kKeyConsole) {
            Append(c);
            continue;
        }
        switch (c) {
            case kKeyBackspace:
                Backspace();
                return;
            case kKeyEnter:
                Enter();
                return;
            case kKeyEscape:
                Message("turn", "off");
                return;
            case kKeyUp:
                if (const char* entry = history.Back())
                    SetInput(entry);
                return;
            case kKeyDown:
                SetInput(history.Forward());
                return;
            case kKeyConsole:
                return;
            default:
                break;
        }
    }
}

// The history and the network parser get the plain text; only the local echo is quoted. An empty
// line takes the same path.
void ZObjChatBox::Enter() {
    char text[InputCapacity];
    ZCopyText(text, sizeof text, input + std::strlen(Prompt));
    history.Store(text);
    // The echo is a command text of two tokens: a quote in the line would end it early.
    const std::string quoted = ZQuotable(text);
    const std::string echo = std::string(Me) + " \"" + quoted + "\"";
    Message("echo", echo.c_str());
    if (world)
        world->SendMessage("네트파서", "SAY", text);
    SetInput("");
}

void ZObjChatBox::Draw(ZView* view) {
    if (!font || !view)
        return;
    // The newest line is lowest, at y 400, and older ones climb by 20 up to 320. Lines the ring
    // does not hold leave their row blank.
    for (int32_t k = 0; k < ShownLines; ++k)
        if (const char* line = lines.Newest(k))
            font->DrawText(view, LinesX, NewestY - LinePitch * float(k), line);
    if (ZTheActionMap().TopOwner() != this)
        return;
    const float advance = font->DrawText(view, InputX, InputY, input);
    // The cursor stands after the text; the advance is in pixels, positions in design units.
    const ZScreenSize size = ZScreenSize::Of(view);
    // On a view twice the design width, an advance of 100 pixels moves the cursor by 50 units. A
    // width of 0 skips the division.
    const float cursorX =
        InputX + (size.width > 0 ? advance * ZLayout::DesignWidth / size.width : 0);
    char composing[3];
    Composition(composing);
    // A syllable in progress takes the cursor's place. Otherwise the underscore shows in the
    // second half of each 1/1.2 s, about 0.42 s on and 0.42 s off.
    if (composing[0])
        font->DrawText(view, cursorX, InputY, composing);
    else if (std::fmod(blink * kBlinkRate, 1.0f) > 0.5f)
        font->DrawText(view, cursorX, InputY, "_");
}
