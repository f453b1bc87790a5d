/*
 * Shows timed subtitle text, cinema bars and a clickable choice, all driven by script messages.
 * Message stores the text, times and mode and turns drawing on; Update only gathers input, adding
 * mouse movement to the cursor offset and latching a click. The rest happens in Draw: it fades the
 * bars, ends an expired text, and calls Layout when the text, the view size, a fade or a choice
 * demands it. Text time runs on the game clock and the bars on the real clock. A finished text or
 * a made choice runs the stored script function through RunFunction.
 */
#include "ui/ZObjCaption.h"

#include <cstdlib>
#include <cstring>

#include "devices/ZInputDevice.h"
#include "foundation/ZText.h"
#include "render/ZCurrentRenderer.h"
#include "script/ZScriptParser.h"
#include "ui/ZActionMap.h"
#include "ui/ZLayout.h"
#include "ui/ZTextRing.h"
#include "world/ZCommands.h"
#include "world/ZScriptValue.h"
#include "world/ZWorld.h"

namespace {

enum : int32_t {
    kVerbActivate = 4,
    kVerbDeactivate = 5,
    kVerbSelect = 18,
    kVerbPrint = 54,
    kVerbSetFunction = 55,
    kVerbSetObject = 57,
    kVerbDialog = 58,
    kVerbWideMode = 61,
};

// Where the caption lies on the screen, as fractions of the view's height.
constexpr float kBandTop = 0.8541667f;
// On a view 480 high the band starts at 410, the bars are 50 and 70 high, and the line spacing is
// 4 or 5. kBandTop and kBottomBarHeight add up to 1, so the lower bar ends at the screen's edge.
constexpr float kTopBarHeight = 0.104166664f;
constexpr float kBottomBarHeight = 0.14583333f;
constexpr float kSpacingThree = 0.008333334f;
constexpr float kSpacing = 0.010416667f;
constexpr float kLineStep = 18.0f;
constexpr uint8_t kChoiceGrey = 200;
constexpr uint32_t kBarFlags = 0x20700000; // depth always, no depth write, deferred
constexpr uint32_t kPixelLayout =
    ZLayout::Left | ZLayout::Top | ZLayout::PixelPos | ZLayout::PixelSize;

// The first word of a text, cut to a name field on a character boundary.
void CopyName(char (&name)[ZObjCaption::NameCapacity], const char* text) {
    char word[256];
    NextWord(text, word);
    ZCopyText(name, sizeof name, word);
}

} // namespace

ZObjCaption::ZObjCaption() = default;

ZObjCaption::~ZObjCaption() {
    ZTheActionMap().RemoveInputOwner(this);
}

// Builds a separate caption and returns it, leaving this object as it is. Without a renderer, font
// and shapes stay null, which the drawing methods check for; the path is kept either way so that
// Save can write it.
ZObjBase* ZObjCaption::Create(const char* args) {
    auto* caption = new ZObjCaption();
    char path[256] = {};
    GetArg(args, "*font", "%s", path);
    caption->fontPath = path;
    if (ZRenderer* renderer = ZCurrentRenderer()) {
        caption->font = std::make_unique<ZTextFont>(renderer);
        caption->font->layout = FontLayout;
        if (path[0])
            caption->font->Load(path);
        caption->shapes = std::make_unique<ZImage>(renderer);
        caption->shapes->layout = kPixelLayout;
    }
    return caption;
}

// Writes script commands that rebuild the caption through Message. The messages need a name to
// address, so an unnamed caption saves its Create line alone.
void ZObjCaption::Save(ZSaveText& out, const char* name) {
    out.Format("Create ZObjCaption \"*font %s\"%s%s\n", fontPath.c_str(), name ? " as " : "",
               name ? name : "");
    if (!name)
        return;
    if (function[0])
        out.Format("Message %s \"SetFunction %s\"\n", name, ZQuotable(function).c_str());
    if (speaker[0])
        out.Format("Message %s \"SetObject %s\"\n", name, ZQuotable(speaker).c_str());
    if (flags & kFlagUpdate)
        out.Format("Message %s \"활성화\"\n", name);
    const std::string text = ZQuotable(lines.Joined().c_str());
    const float now = ZTheActionMap().GameClock();
    // A choice takes precedence over a timed text. For the latter the remaining time is written,
    // not the end: displayEnd 130 at clock 125 gives "5.00,text", the form kVerbPrint parses.
    if (choice) {
        out.Format("Message %s \"선택 %s\"\n", name, text.c_str());
    } else if (displayEnd > now && lines.count > 0) {
        // The time left is counted from the saved game clock, which is set first.
        out.Format("Message %s \"setgametime %.2f\"\n", "main", now);
        out.Format("Message %s \"문자출력 %.2f,%s\"\n", name, displayEnd - now, text.c_str());
    }
    // Bars that are shown or coming in are saved; bars on their way out are not.
    if (barSpeed > 0.0f || (barSpeed == 0.0f && bar > 0.0f))
        out.Format("Message %s \"와이드모드 켜기\"\n", name);
}

void ZObjCaption::SetLines(const char* text) {
    lines.Set(text);
    // No view has a size of -1, so the size test in Draw fails and the new lines replace the
    // glyphs queued for the old ones.
    layoutWidth = layoutHeight = -1.0f; // a new layout
}

int32_t ZObjCaption::Message(const char* verb, const char* args) {
    const char* a = args ? args : "";
    ZActionMap& map = ZTheActionMap();
    switch (VerbCode(verb)) {
        case kVerbActivate:
            map.PushInputOwner(this);
            SetFlags(kFlagUpdate, 1);
            break;
        case kVerbDeactivate:
            // Only the top owner may pop: a screen opened above the caption keeps its place.
            if (map.TopOwner() == this)
                map.PopInputOwner();
            SetFlags(~kFlagUpdate, 3);
            break;
        // displayEnd 0 marks that no timed text is pending, so once the choice is made Draw does
        // not run the function a second time. The zero offsets put the cursor at mid-width on the
        // band's top edge.
        case kVerbSelect:
            choice = true;
            displayEnd = 0.0f;
            SetLines(a);
            cursorX = cursorY = 0.0f;
            SetFlags(kFlagDrawAfter, 1); // a choice is drawn to be clicked
            break;
        // The argument is "seconds,text": strtof stops at the first comma, and later commas belong
        // to the text. At clock 100, "2.5,Hello" shows Hello until 102.5. Without a comma the
        // lines are empty but the time still runs.
        case kVerbPrint: {
            const float seconds = std::strtof(a, nullptr);
            const char* comma = std::strchr(a, ',');
            displayEnd = map.GameClock() + seconds;
            SetLines(comma ? comma + 1 : "");
            SetFlags(kFlagDrawAfter, 1);
            break;
        }
        case kVerbSetFunction:
            CopyName(function, a);
            break;
        case kVerbSetObject:
            CopyName(speaker, a);
            break;
        case kVerbDialog:
            if (world && speaker[0])
                world->SendMessage(speaker, "말하기", a);
            break;
        // Any word other than the one tested closes the bars. The speed of 1 or -1 per second
        // matches the one-second run to barEnd, which DrawBars relies on.
        case kVerbWideMode: {
            char word[32];
            NextWord(a, word);
            barSpeed = std::strcmp(word, "켜기") == 0 ? 1.0f : -1.0f;
            barEnd = map.RealClock() + 1.0f;
            SetFlags(kFlagDrawAfter, 1);
            break;
        }
        default:
            break;
    }
    return 0;
}

void ZObjCaption::Update(float dt) {
    ZActionMap& map = ZTheActionMap();
    const float now = map.GameClock();
    // A skip shortens the wait to one second instead of ending it, so the text still passes
    // through its fade; 4 seconds left become 1, while 0.6 stay as they are.
    if (map.GetActionState(this, "Talk", 0) == 1 && displayEnd - now > 1.0f)
        displayEnd = now + 1.0f; // the player skips ahead
    if (ZInputDevice* mouse = map.Mouse()) {
        cursorX += float(mouse->Query(0, 1));
        cursorY += float(mouse->Query(0, 2));
    }
    // Held until Layout consumes it, since the hit test needs the view size known only while
    // drawing.
    if (map.GetActionState(this, "Click", 0) == 1)
        clicked = true;
}

void ZObjCaption::RunFunction() {
    if (!world || !function[0])
        return;
    if (auto* parser = dynamic_cast<ZScriptParser*>(world->FindObject("ScriptParser")))
        parser->RunScriptFunction(function, this);
}

// The bars keep their place and change only in opacity, which bar holds from 0 to 1.
void ZObjCaption::DrawBars(ZView* view, float width, float height) {
    const float clock = ZTheActionMap().RealClock();
    if (barEnd > clock) {
        // Counts back from the target by the time left: with 0.25 s to go, opening bars stand at 1
        // - 0.25 = 0.75 and closing ones at 0 + 0.25 = 0.25.
        bar = (barSpeed > 0.0f ? 1.0f : 0.0f) - barSpeed * (barEnd - clock);
    } else if (barSpeed != 0.0f) {
        bar = barSpeed > 0.0f ? 1.0f : 0.0f;
        barSpeed = 0.0f;
    }
    if (bar < 0.0f)
        bar = 0.0f;
    if (bar > 1.0f)
        bar = 1.0f;
    // Bars just asked for start at 0 too; only bars that are not coming in let drawing stop.
    if (bar == 0.0f && barSpeed <= 0.0f && displayEnd <= ZTheActionMap().GameClock() && !choice &&
        ZTheActionMap().TopOwner() != this)
        SetFlags(~kFlagDrawAfter, 3);
    if (!shapes)
        return;
    // Black with bar as its alpha: 0.5 gives 127, or 0x7F000000.
    const uint32_t colour = uint32_t(bar * 255.0f) << 24;
    shapes->DrawRect(view, ZRectF{0.0f, 0.0f, width, kTopBarHeight * height}, kBarFlags, colour);
    shapes->DrawRect(view, ZRectF{0.0f, kBandTop * height, width, kBottomBarHeight * height},
                     kBarFlags, colour);
}

// Lays the lines out and queues them; false when a click chose a line and nothing more is drawn.
bool ZObjCaption::Layout(float width, float height) {
    layoutWidth = width;
    layoutHeight = height;
    hovered = -1;
    // Three lines need the tighter spacing to fit. At height 480 they start at 414, 436 and 458
    // and end at 478; a spacing of 5 would put the last at 461 and its end at 481.
    const float spacing = (lines.count == 3 ? kSpacingThree : kSpacing) * height;
    const float px = width / 2.0f + cursorX, py = kBandTop * height + cursorY;
    for (int32_t i = 0; i < lines.count; ++i) {
        // Without a font the width is 0, and the half-open test below then matches no line.
        const float w = font ? float(font->Measure(lines.lines[i])) : 0.0f;
        ZRectF& r = rects[i];
        r = ZRectF{(ZLayout::DesignWidth - w) / 2.0f * width / ZLayout::DesignWidth,
                   spacing * float(i + 1) + kLineStep * float(i) + kBandTop * height, w,
                   LineHeight};
        if (choice && r.x <= px && px < r.x + r.width && r.y <= py && py < r.y + LineHeight)
            hovered = i;
    }
    if (choice && clicked) {
        // Cleared even when no line was hit, so that a miss cannot pick a line later.
        clicked = false;
        if (hovered >= 0) {
            if (world)
                if (auto* parser = dynamic_cast<ZScriptParser*>(world->FindObject("ScriptParser")))
                    parser->FindOrCreateGlobal("$USER_SELECT")->SetInt(hovered);
            // The line number, counted from 0, is already stored for the script to read. The mode
            // ends before the function runs, so a new choice set by that script survives.
            choice = false;
            RunFunction();
            return false;
        }
    }
    const float left = (displayEnd - ZTheActionMap().GameClock()) * 255.0f;
    // Grey is the time left times 255, capped at 200: with 0.4 s left it is 102. The cap is passed
    // at about 0.78 s, which is why Draw lays out anew on each frame below FadeTime.
    const uint32_t g = (choice || left > float(kChoiceGrey)) ? kChoiceGrey
                       : left > 0.0f                         ? uint32_t(left)
                                                             : 0u;
    if (!font)
        return true;
    font->Clear();
    // The multiplication copies the grey into all four bytes, so 102 (0x66) becomes 0x66666666 and
    // alpha fades along. Outside a choice hovered is -1 and matches no line.
    for (int32_t i = 0; i < lines.count; ++i)
        font->Queue(rects[i].x, rects[i].y, lines.lines[i], TextFlags,
                    i == hovered ? HoverColour : g * 0x01010101u);
    font->Upload();
    return true;
}

void ZObjCaption::Draw(ZView* view) {
    if (!view)
        return;
    const ZScreenSize size = ZScreenSize::Of(view);
    const float width = size.width, height = size.height;
    if (bar > 0.0f || barSpeed != 0.0f)
        DrawBars(view, width, height);
    if (choice) {
        // The cursor stays within the lower band of the screen.
        cursorX = std::min(std::max(cursorX, -width / 2.0f), width / 2.0f);
        // Added to the origin used in Layout, these limits span the full view: at height 480 the
        // cursor's y runs from 410 - 410 = 0 to 410 + 70 = 480.
        cursorY = std::min(std::max(cursorY, -kBandTop * height), kBottomBarHeight * height);
    }
    ZActionMap& map = ZTheActionMap();
    const float now = map.GameClock();
    const bool owner = map.TopOwner() == this;
    if (now >= displayEnd && !choice) {
        if (owner && displayEnd != 0.0f && function[0]) {
            // Reset before the message and the function, so that this end is handled once and a
            // text the script sets now keeps its own end time.
            displayEnd = 0.0f;
            if (world && speaker[0])
                world->SendMessage(speaker, "닥쳐", "");
            RunFunction();
        }
        // Uses the ownership read before the function ran, so the drawing flag is not cleared in
        // the frame in which a script may have set a new text.
        if (!owner && bar <= 0.0f && barSpeed == 0.0f)
            SetFlags(~kFlagDrawAfter, 3);
        return;
    }
    // A steady text at an unchanged size is laid out once and then only redrawn. When Layout
    // returns false the function has run and may have replaced the lines, so drawing stops for
    // this frame.
    if (width != layoutWidth || height != layoutHeight || displayEnd - now < FadeTime || choice)
        if (!Layout(width, height))
            return;
    if (font)
        font->DrawAll(view);
}
