/*
 * Keeps the phone's text messages and shows them on a screen that takes the input while it is
 * open. Script verbs reach Receive through Message, which stores the newest message at index 0
 * with its title, wrapped lines and date prepared once, so Draw has only to print them. Save
 * writes the messages back as verbs that Message understands. Selection is an index into the same
 * list, so Receive and Delete both shift it, and PointAndClick and Draw must derive the same first
 * visible row from it.
 */
#include "ui/ZObjHandphone.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/ZText.h"
#include "render/ZCurrentRenderer.h"
#include "ui/ZActionMap.h"
#include "ui/ZLayout.h"
#include "ui/ZTextRing.h"
#include "world/ZColorTable.h"
#include "world/ZWorld.h"

namespace {

constexpr uint32_t kFontLayout = 0x292;
constexpr uint32_t kFontFlags = 0x20B00000;
constexpr uint32_t kChosenColour = 0xFFFFFFFF;
constexpr const char* kArrivalSound = "data/sound/핸드폰_메시지도착음.wav";
constexpr size_t kTitleBytes = 8;
constexpr size_t kLineBytes = 13;

// Whole characters until a line holds at least 13 bytes, after one leading space.
std::vector<std::string> MailLines(const char* text) {
    std::vector<std::string> out;
    const char* p = text;
    while (*p) {
        // Drops the space a line break falls on, so "abcdefghijklm nop" wraps to "abcdefghijklm"
        // and "nop".
        if (*p == ' ')
            ++p;
        std::string line;
        while (*p && line.size() < kLineBytes) {
            // A byte of 0x80 or more starts a two-byte character, which is taken whole; a line of
            // 12 bytes can therefore grow to 14. The test of p[1] keeps a lone last byte from
            // carrying the pointer past the terminator.
            const size_t width = (static_cast<unsigned char>(*p) >= 0x80 && p[1]) ? 2 : 1;
            line.append(p, width);
            p += width;
        }
        if (!line.empty())
            out.push_back(line);
    }
    return out;
}

} // namespace

// Negative times count as 0. For 90000 seconds, one day and one hour, the text is " 03/14 01:00A".
// Hours run from 00 to 11, so noon reads 00:00P.
void ZPhoneDate(char (&out)[24], int32_t seconds) {
    const int32_t s = std::max(0, seconds);
    std::snprintf(out, sizeof out, " %02d/%02d %02d:%02d%c", 3, s / 86400 + 13, (s / 3600) % 12,
                  (s / 60) % 60, (s / 3600) % 24 < 12 ? 'A' : 'P');
}

ZObjHandphone::ZObjHandphone() = default;

ZObjHandphone::~ZObjHandphone() {
    // Keeps the action map from holding a pointer to a destroyed phone.
    ZTheActionMap().RemoveInputOwner(this);
}

ZObjBase* ZObjHandphone::Create(const char*) {
    auto* phone = new ZObjHandphone();
    ZRenderer* renderer = ZCurrentRenderer();
    phone->icons = std::make_unique<ZIconSet>(renderer);
    // Load reports success as 0. A shared table may load and still lack the phone, so one of its
    // icons is looked up before the phone's own file is skipped; the rectangles below follow the
    // same rule.
    if (phone->icons->Load(IconFile) != 0 || !phone->icons->Find("수화기"))
        phone->icons->Load(OwnIconFile);
    if (phone->rects.Load(RectFile) != 0 || !phone->rects.Find(ScreenRect))
        phone->rects.Load(OwnRectFile);
    // Without a renderer, or when the font fails to load, the font stays null: messages are still
    // received and saved, but Draw prints none.
    if (renderer) {
        phone->font = std::make_unique<ZGlyphFont>(renderer);
        if (phone->font->Load(FontFile)) {
            phone->font->fixedPitch = 1;
            phone->font->drawFlags = kFontFlags;
            phone->font->layout = kFontLayout;
            phone->font->colour = ZGlobalColorTable().Lookup("color_phone");
        } else {
            phone->font.reset();
        }
    }
    return phone;
}

void ZObjHandphone::Save(ZSaveText& out, const char* name) {
    // The player recreates the phone; the messages come back oldest first, each in its place.
    if (!name)
        return;
    // Receive puts each message in front, so writing from the back restores the original order. A
    // message "Hi" from second 120 is saved with the argument "RestoreMail 120 Hi".
    for (auto m = mails.rbegin(); m != mails.rend(); ++m)
        out.Format("Message %s \"RestoreMail %d %s\"\n", name, m->arrival,
                   ZQuotable(m->text.c_str()).c_str());
}

int32_t ZObjHandphone::Message(const char* verb, const char* args) {
    if (!verb)
        return 0;
    const char* a = args ? args : "";
    if (std::strcmp(verb, "켜기") == 0) {
        Open();
    } else if (std::strcmp(verb, "끄기") == 0) {
        Close();
    } else if (std::strcmp(verb, "SendMail") == 0 || std::strcmp(verb, "sendmail") == 0) {
        Receive(a, int32_t(ZTheActionMap().GameClock()), true);
    } else if (std::strcmp(verb, "RestoreMail") == 0) {
        char* end = nullptr;
        const long arrival = std::strtol(a, &end, 10);
        // Without digits at the start, or with a time outside 0 to 0x7FFFFFFF, the message is
        // ignored. Just one space after the number is removed, so further spaces remain part of
        // the text.
        if (end != a && arrival >= 0 && arrival <= 0x7FFFFFFF)
            Receive(*end == ' ' ? end + 1 : end, int32_t(arrival), false);
    }
    return 0;
}

void ZObjHandphone::Receive(const char* text, int32_t arrival, bool notify) {
    Mail mail;
    mail.arrival = arrival;
    const size_t length = std::strlen(text);
    mail.text.assign(text, ZCp949Fit(text, length, TextLimit));
    // One line of a saved game per message: control bytes become spaces.
    for (char& c : mail.text)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    // Done after the control bytes are replaced, so title and lines get the same text that is
    // saved. Eight bytes, three dots and the terminator take 12 of the title's 16 bytes: "Hello
    // there" becomes "Hello th...".
    const size_t kept = ZCp949Fit(mail.text.c_str(), mail.text.size(), kTitleBytes);
    ZCopyText(mail.title, sizeof mail.title, mail.text.c_str(), kept);
    if (kept < mail.text.size())
        std::strcat(mail.title, "...");
    mail.lines = MailLines(mail.text.c_str());
    ZPhoneDate(mail.date, arrival);
    mails.insert(mails.begin(), std::move(mail));
    // One message is added at a time, so removing one from the back, the oldest, is enough to keep
    // the limit.
    if (int32_t(mails.size()) > MaxMessages)
        mails.pop_back();
    // The new message moves the others down by one, and the selection follows its message. If that
    // was the oldest of 50 and has just been dropped, the index stays on the last one, 49.
    if (selectedMail >= 0)
        selectedMail = std::min(selectedMail + 1, Count() - 1);
    // A restored message ends here, without sound or arrival mark.
    if (!notify)
        return;
    if (world)
        world->SendMessage("사운드", "연주", kArrivalSound);
    lastArrival = ZTheActionMap().GameClock();
    SetFlags(kFlagDrawAfter, 1);
}

void ZObjHandphone::Delete(int32_t i) {
    if (i < 0 || i >= Count())
        return;
    mails.erase(mails.begin() + i);
    // Later messages move up by one: with 3 selected, deleting 1 leaves 2 selected, which is the
    // same message. Deleting the selected one clears the selection.
    if (selectedMail == i)
        selectedMail = -1;
    else if (selectedMail > i)
        --selectedMail;
}

void ZObjHandphone::Open() {
    // A second Open must not push the phone again, since Close pops once.
    if (open)
        return;
    open = true;
    input.Reset();
    selectedMail = -1;
    lastClickMail = -1;
    // Opening the phone clears the arrival mark.
    lastArrival = -1.0f;
    ZTheActionMap().PushInputOwner(this);
    SetFlags(ZScreen::OpenFlags, 1);
}

void ZObjHandphone::Close() {
    open = false;
    ZActionMap& map = ZTheActionMap();
    // The pop removes whichever owner is on top, so it is done only when that is the phone.
    if (map.TopOwner() == this) {
        map.PopInputOwner();
        SetFlags(~kFlagUpdate, 3);
    }
    SetFlags(~kFlagDrawAfter, 3);
}

void ZObjHandphone::Update(float) {
    if (!open || ZTheActionMap().CurrentOwner() != this)
        return;
    if (input.Read(this))
        return;
    input.Clamp(viewWidth, viewHeight);
    PointAndClick();
}

int32_t ZObjHandphone::ListRows(const ZRectF& screen) const {
    // The list takes the upper half of the phone's screen: a height of 200 gives 100 / 18, so 5
    // rows. A very small screen still gets one.
    return std::max(1, int32_t(screen.height / 2.0f / RowHeight));
}

bool ZObjHandphone::RowRect(int32_t row, ZRectF& out) const {
    ZRectF screen;
    if (!rects.Get(ScreenRect, viewWidth, viewHeight, screen) || row < 0 || row >= ListRows(screen))
        return false;
    out = ZRectF{screen.x, screen.y + RowHeight * float(row), screen.width, RowHeight};
    return true;
}

void ZObjHandphone::PointAndClick() {
    if (input.click != ZScreenInput::Released)
        return;
    const float px = float(int32_t(viewWidth) & ~1) / 2.0f + input.cursorX;
    const float py = float(int32_t(viewHeight) & ~1) / 2.0f + input.cursorY;
    ZRectF screen;
    if (!rects.Get(ScreenRect, viewWidth, viewHeight, screen))
        return;
    const int32_t rows = ListRows(screen);
    // Scrolls just far enough to keep the selected message in the last row: with 5 rows and
    // message 7 selected, the list starts at 3. Draw uses the same formula, so a click lands on
    // the message that is shown there.
    const int32_t first = selectedMail >= rows ? selectedMail - rows + 1 : 0;
    for (int32_t r = 0; r < rows; ++r) {
        ZRectF at;
        if (!RowRect(r, at) || px < at.x || px >= at.x + at.width || py < at.y ||
            py >= at.y + at.height)
            continue;
        const int32_t mail = first + r;
        if (mail >= Count())
            return;
        const float now = ZTheActionMap().RealClock();
        // The second click must hit the same message within 0.4 seconds of real time. Forgetting
        // the message after deletion keeps a third click from counting as another double click.
        if (mail == lastClickMail && now - lastClickTime <= DoubleClickTime) {
            Delete(mail);
            lastClickMail = -1;
            return;
        }
        selectedMail = mail;
        lastClickMail = mail;
        lastClickTime = now;
        return;
    }
}

void ZObjHandphone::Draw(ZView* view) {
    ZActionMap& map = ZTheActionMap();
    if (!view || !open || map.TopOwner() != this)
        return;
    const ZScreenSize size = ZScreenSize::Of(view);
    // Remembered for RowRect and PointAndClick, which work in pixels of the last drawn view.
    viewWidth = size.width;
    viewHeight = size.height;
    icons->Draw(view, "수화기", 0);
    icons->Draw(view, "송화기", 0);
    ZRectF screen;
    if (font && rects.Get(ScreenRect, viewWidth, viewHeight, screen)) {
        const uint32_t normal = ZGlobalColorTable().Lookup("color_phone");
        const int32_t rows = ListRows(screen);
        const int32_t first = selectedMail >= rows ? selectedMail - rows + 1 : 0;
        for (int32_t r = 0; r < rows && first + r < Count(); ++r) {
            const Mail& mail = mails[size_t(first + r)];
            char row[64];
            std::snprintf(row, sizeof row, "%c%s", first + r == selectedMail ? '>' : ' ',
                          mail.title);
            font->colour = first + r == selectedMail ? kChosenColour : normal;
            font->DrawText(view, screen.x, screen.y + RowHeight * float(r), row);
        }
        if (selectedMail >= 0 && selectedMail < Count()) {
            const Mail& mail = mails[size_t(selectedMail)];
            font->colour = kChosenColour;
            float y = screen.y + RowHeight * float(rows) + 4.0f;
            // The last two rows are reserved for the date and the hint. With a height of 200 and 5
            // list rows, the text starts 94 pixels down and may begin a line no lower than 164,
            // which leaves room for four lines.
            const float bottom = screen.y + screen.height - 2.0f * RowHeight;
            for (const std::string& line : mail.lines) {
                if (y > bottom)
                    break;
                font->DrawText(view, screen.x, y, line.c_str());
                y += RowHeight;
            }
            font->colour = normal;
            font->DrawText(view, screen.x, bottom + 0.0f, mail.date);
            font->DrawText(view, screen.x, bottom + RowHeight, Hint);
        }
    }
    input.DrawCursor(view, *icons, "cpoint", "cpointshadow");
    // The click counts for one drawn frame.
    input.click = 0;
}
