/*
 * Runs the diary as one input owner among several screens. Create loads the tables and drawing
 * helpers, Message turns script verbs into Open and Close, and Open copies the player's page names
 * and counts them per tab. While the diary is open, Update advances the fades and hands the
 * pointer to PointAndClick, which changes tab, page and selection; Draw paints from that same
 * state and records the view size the next Update tests the pointer against. Row numbers are
 * positions in the list TabEntries builds, so they mean something only together with the current
 * tab and pages.
 */
#include "ui/ZObjDaily.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "characters/ZObjPlayer.h"
#include "foundation/ZText.h"
#include "render/ZCurrentRenderer.h"
#include "ui/ZActionMap.h"
#include "ui/ZLayout.h"
#include "world/ZWorld.h"

namespace {

constexpr uint32_t kFontLayout = 0x292;
constexpr uint32_t kFontFlags = 0x21B00000;
constexpr uint32_t kLineFlags = 0x21300000;
constexpr uint32_t kArrowFlags = 0x1800000;
constexpr uint32_t kPanelColour = 0x4C000000;
constexpr uint32_t kIndicatorColour = 0xFF808080;
constexpr const char* kOwnerName = "유저";
constexpr const char* kSwitchboard = "허드";
constexpr const char* kSoundManager = "사운드";
constexpr const char* kOpenSound = "data/sound/menu/다이어리_열기.wav";
constexpr const char* kPageSound = "페이지넘기기소리,data/sound/menu/다이어리_페이지넘기기.wav";
constexpr const char* kCloseSound = "data/sound/menu/이펙트_딸깍2.wav";
constexpr const char* kRowSound = "이펙트_딸깍1,data/sound/menu/이펙트_딸깍1.wav";
constexpr const char* kTabRects[ZDailyTable::TabCount] = {"메모탭", "도큐먼트탭", "포토탭"};
constexpr const char* kTabOn[ZDailyTable::TabCount] = {"메모탭활성", "도큐먼트탭활성",
                                                       "포토탭활성"};
constexpr const char* kTabOff[ZDailyTable::TabCount] = {"메모탭비활성", "도큐먼트탭비활성",
                                                        "포토탭비활성"};

// Opaque grey for a brightness of 0 to 255. The clamp comes before the conversion because a float
// outside the integer's range has no defined result there. The multiplication copies one byte into
// red, green and blue, so 128 gives 0xFF808080.
uint32_t Grey(float level) {
    const uint32_t g = uint32_t(std::clamp(level, 0.0f, 255.0f));
    return 0xFF000000u | g * 0x010101u;
}

void RowName(char (&out)[32], int32_t row) {
    // Rows count from 0 but the rectangle names from 01: row 0 asks for 다이어리목록01, row 11 for
    // 다이어리목록12.
    std::snprintf(out, sizeof out, "다이어리목록%02d", row + 1);
}

// The shown text of an entry: after the text's first comma, the whole text without one.
const char* ShownText(const ZDailyTable::Entry& entry) {
    // The result points into the entry's own string and must not outlive it. Later commas stay, so
    // "a,b,c" shows as "b,c".
    const char* comma = std::strchr(entry.text.c_str(), ',');
    return comma ? comma + 1 : entry.text.c_str();
}

} // namespace

ZObjDaily::ZObjDaily() = default;

ZObjDaily::~ZObjDaily() {
    // An open diary is registered with the action map by bare pointer, which has to go before the
    // object does.
    ZTheActionMap().RemoveInputOwner(this);
}

// Builds a new diary and returns it as a raw pointer, leaving the object it is called on
// unchanged.
ZObjBase* ZObjDaily::Create(const char* args) {
    auto* daily = new ZObjDaily();
    daily->arguments = args ? args : "";
    // Zeroed buffers turn a missing word into an empty file name, and the width 255 leaves one
    // byte for the terminator.
    char iconFile[256] = {}, rectFile[256] = {}, fontFile[256] = {}, textFont[256] = {};
    std::sscanf(daily->arguments.c_str(), "%255s %255s %255s %255s", iconFile, rectFile, fontFile,
                textFont);
    daily->table.Load(TableFile);
    daily->rects.Load(rectFile);
    ZRenderer* renderer = ZCurrentRenderer();
    // Draw uses the icons without a null test, so the set is made even when there is no renderer.
    // The font, photo and shapes are tested before use and may stay null.
    daily->icons = std::make_unique<ZIconSet>(renderer);
    daily->icons->Load(iconFile);
    if (renderer) {
        daily->font = std::make_unique<ZGlyphFont>(renderer);
        // A font that fails to load is dropped; a null font then means that no text is drawn,
        // while icons and panels still are.
        if (!daily->font->Load(fontFile))
            daily->font.reset();
        else {
            daily->font->fixedPitch = 1;
            daily->font->drawFlags = kFontFlags;
            daily->font->layout = kFontLayout;
        }
        daily->photo = std::make_unique<ZImage>(renderer);
        daily->photo->layout = kFontLayout;
        daily->shapes = std::make_unique<ZImage>(renderer);
        daily->shapes->layout = ZScreen::PixelLayout;
    }
    return daily;
}

void ZObjDaily::Save(ZSaveText&, const char*) {
    // The player recreates the diary and its pages when the saved game is replayed.
}

ZObjPlayer* ZObjDaily::Holder() const {
    // Looked up by name at each call instead of stored, so no stale pointer to the player is kept.
    // Null without a world, or when the object of that name is not a player.
    return world ? dynamic_cast<ZObjPlayer*>(world->FindObject(kOwnerName)) : nullptr;
}

void ZObjDaily::Play(const char* sound) {
    if (world)
        world->SendMessage(kSoundManager, "연주", sound);
}

// HasPage asks the whole table, not the pages the player has found, and is the one verb that can
// return 1. A null or unknown verb returns 0.
int32_t ZObjDaily::Message(const char* verb, const char* args) {
    if (!verb)
        return 0;
    if (std::strcmp(verb, "켜기") == 0)
        Open();
    else if (std::strcmp(verb, "끄기") == 0)
        Close();
    else if (std::strcmp(verb, "HasPage") == 0)
        return table.Find(args ? args : "") ? 1 : 0;
    return 0;
}

// Takes a copy of the player's pages, so one found while the diary is open appears at the next
// Open. Tab, list page and selection are not reset here; they carry over from the last time.
void ZObjDaily::Open() {
    ZObjPlayer* holder = Holder();
    if (!holder || open)
        return; // a second push would outlive the one close
    open = true;
    input.Reset();
    listFade = textFade = titleFade = 0.0f;
    pages = holder->DiaryPages();
    // The counts survive Close and must start again from zero. A name the table does not know is
    // skipped here just as in TabEntries, which keeps tabPages[tab] equal to the size of that
    // list.
    std::fill(std::begin(tabPages), std::end(tabPages), 0);
    for (const std::string& page : pages)
        if (const ZDailyTable::Entry* entry = table.Find(page.c_str()))
            ++tabPages[entry->tab];
    Play(kOpenSound);
    ZTheActionMap().PushInputOwner(this);
    SetFlags(ZScreen::OpenFlags, 1);
}

void ZObjDaily::Close() {
    if (open) {
        // The selection comes from the table, not from these names, so clearing them leaves it
        // usable.
        pages.clear();
        open = false;
    }
    // Only the top owner may pop: a screen opened above the diary keeps its place.
    ZActionMap& map = ZTheActionMap();
    if (map.TopOwner() == this)
        map.PopInputOwner();
    SetFlags(~ZScreen::CloseFlags, 3);
}

// Built anew at each call. A position in this list is what selectedRow and hoverRow hold, which is
// why a change of tab has to drop the selection.
std::vector<const ZDailyTable::Entry*> ZObjDaily::TabEntries() const {
    std::vector<const ZDailyTable::Entry*> out;
    for (const std::string& page : pages)
        if (const ZDailyTable::Entry* entry = table.Find(page.c_str()))
            if (entry->tab == tab)
                out.push_back(entry);
    return out;
}

void ZObjDaily::Update(float dt) {
    // The fades run before the ownership test, so a reveal goes on even while another screen has
    // the input.
    listFade = std::min(1.0f, listFade + ZScreen::FadeSpeed * dt);
    textFade = std::min(1.0f, textFade + ZScreen::FadeSpeed * dt);
    titleFade = std::min(1.0f, titleFade + ZScreen::FadeSpeed * dt);
    if (!open || ZTheActionMap().CurrentOwner() != this)
        return;
    if (input.Read(this))
        return;
    input.Clamp(viewWidth, viewHeight);
    PointAndClick();
}

void ZObjDaily::PointAndClick() {
    const float w = viewWidth, h = viewHeight;
    // The cursor is kept relative to the centre of the view. The size is rounded down to even
    // first, to match the centre Draw uses: a width of 641 puts it at 320.
    const float px = float(int32_t(w) & ~1) / 2.0f + input.cursorX;
    const float py = float(int32_t(h) & ~1) / 2.0f + input.cursorY;
    // An arrow exists when there is more than one page, or when a later page is showing and the
    // player must be able to get back. Draw repeats both conditions; if they differed, an arrow
    // that is not drawn could be clicked.
    const bool listArrow = tabPages[tab] > RowsPerPage || listPage != 0;
    const bool textArrow = lineCount > LinesPerPage || textPage != 0;
    // Worked out afresh, with later matches replacing earlier ones: tabs, then the close button or
    // an arrow, and rows last.
    hover = HoverNone;
    for (int32_t t = 0; t < ZDailyTable::TabCount; ++t)
        if (rects.Contains(kTabRects[t], w, h, px, py))
            hover = t;
    if (rects.Contains("다이어리종료", w, h, px, py))
        hover = HoverClose;
    else if (listArrow && rects.Contains("왼쪽넘기기", w, h, px, py))
        hover = HoverListPage;
    else if (textArrow && rects.Contains("오른쪽넘기기", w, h, px, py))
        hover = HoverTextPage;
    const bool clicked = input.click == ZScreenInput::Released;
    if (clicked) {
        // Hover values 0 to 2 double as tab numbers, so hover can be assigned to tab directly. The
        // page numbers and selection belong to the old tab and are cleared with it.
        if (hover >= HoverMemo && hover <= HoverPhoto && hover != tab) {
            tab = hover;
            listFade = textFade = titleFade = 0.0f;
            listPage = textPage = lineCount = 0;
            selectedRow = -1;
            selected = nullptr;
            Play(kPageSound);
        } else if (hover == HoverClose) {
            // The button does not call Close itself; it sends the diary's name to the switchboard
            // object. The return below skips the row handling for this click.
            if (world)
                world->SendMessage(kSwitchboard, "켜기", "다이어리");
            Play(kCloseSound);
            return;
        } else if (hover == HoverListPage) {
            ++listPage;
            // Turning past the last page wraps to the first. With 13 titles, page 1 starts at
            // index 12 and is kept, while page 2 would start at 24 and becomes 0.
            if (listPage * RowsPerPage >= tabPages[tab])
                listPage = 0;
            listFade = 0.0f;
            Play(kPageSound);
        } else if (hover == HoverTextPage) {
            ++textPage;
            if (textPage * LinesPerPage >= lineCount)
                textPage = 0;
            textFade = 0.0f;
            Play(kPageSound);
        }
    }
    // Fetched after the click handling, so the rows tested below are those of the new tab or list
    // page.
    const std::vector<const ZDailyTable::Entry*> entries = TabEntries();
    hoverRow = -1;
    for (int32_t r = 0; r < RowsPerPage; ++r) {
        const int32_t index = listPage * RowsPerPage + r;
        if (index >= int32_t(entries.size()))
            break;
        char name[32];
        RowName(name, r);
        if (!rects.Contains(name, w, h, px, py))
            continue;
        hover = HoverRow;
        hoverRow = index;
        // Clicking the chosen row again does nothing, so the fade does not restart and the
        // photograph is not loaded twice.
        if (clicked && index != selectedRow) {
            selectedRow = index;
            selected = entries[size_t(index)];
            textPage = 0;
            lineCount = int32_t(ZDailyLines(selected->text.c_str()).size());
            textFade = titleFade = 0.0f;
            Play(kRowSound);
            if (tab == ZDailyTable::PhotoTab && photo) {
                // A photograph that does not load leaves the frame empty.
                if (!photo->Load(ZDailyTable::PhotoFile(*selected).c_str(), 0))
                    photo->Release();
            }
        }
    }
}

void ZObjDaily::DrawText(ZView* view, float cx, float cy) {
    if (!selected || !font)
        return;
    const std::vector<std::string> lines = ZDailyLines(ShownText(*selected));
    const int32_t count = int32_t(lines.size());
    int32_t top = 0;
    // A short text is centred by skipping lines at the top: 4 lines give (10 - 4) / 2 - 1 = 2, and
    // 10 lines give -1, raised to 0. Photo captions stay at the top, above the picture frame.
    if (tab != ZDailyTable::PhotoTab && count <= LinesPerPage)
        top = std::max(0, (LinesPerPage - count) / 2 - 1);
    font->colour = Grey(textFade * 255.0f);
    for (int32_t i = 0; i < LinesPerPage; ++i) {
        const int32_t line = textPage * LinesPerPage + i;
        if (line >= count || textFade * LinesPerPage < float(i))
            break;
        font->DrawText(view, cx + 36.0f, cy - 60.0f + 18.0f * float(top + i),
                       lines[size_t(line)].c_str());
    }
    if (lineCount >= LinesPerPage) {
        char indicator[32];
        std::snprintf(indicator, sizeof indicator, "%02d/%02d", textPage + 1,
                      lineCount / LinesPerPage + 1);
        font->colour = kIndicatorColour;
        font->DrawText(view, cx + 125.0f, cy + 150.0f, indicator);
    }
}

void ZObjDaily::Draw(ZView* view) {
    if (!open || !view)
        return;
    const ZScreenSize size = ZScreenSize::Of(view);
    // Kept for the hit tests in PointAndClick, which has no view of its own to measure.
    viewWidth = size.width;
    viewHeight = size.height;
    const ZScreenSize even = size.Even();
    const float cx = even.width / 2.0f, cy = even.height / 2.0f;
    // The pressed form of a button shows only while the mouse is held over it.
    const bool held = input.click == ZScreenInput::Held;
    if (shapes) {
        shapes->DrawRect(view, ZRectF{cx - 246, cy - 180, 490, 356}, ZScreen::PanelFlags,
                         kPanelColour);
    }
    for (const char* piece : {"다이어리조각0", "다이어리조각1", "다이어리조각2", "다이어리조각3"})
        icons->Draw(view, piece, 0);
    if (shapes) {
        shapes->DrawLine(view, cx - 159, cy - 142, cx - 10, cy - 142, kLineFlags, kIndicatorColour);
        shapes->DrawLine(view, cx - 10, cy + 148, cx - 159, cy + 148, kLineFlags, kIndicatorColour);
        shapes->DrawLine(view, cx + 24, cy - 142, cx + 173, cy - 142, kLineFlags, kIndicatorColour);
        shapes->DrawLine(view, cx + 24, cy + 148, cx + 173, cy + 148, kLineFlags, kIndicatorColour);
    }
    if (tabPages[tab] > RowsPerPage || listPage != 0)
        icons->DrawNamed(view, hover == HoverListPage && held ? "왼쪽넘기기2" : "왼쪽넘기기",
                         kArrowFlags, hover == HoverListPage ? "color_daily50%" : "color_daily30%");
    if (lineCount > LinesPerPage || textPage != 0)
        icons->DrawNamed(view, hover == HoverTextPage && held ? "오른쪽넘기기2" : "오른쪽넘기기",
                         kArrowFlags, hover == HoverTextPage ? "color_daily50%" : "color_daily30%");
    icons->DrawNamed(view, hover == HoverClose && held ? "다이어리종료_g" : "다이어리종료", 0,
                     hover == HoverClose ? "color_daily" : "color_daily50%");
    const std::vector<const ZDailyTable::Entry*> entries = TabEntries();
    if (font) {
        for (int32_t r = 0; r < RowsPerPage; ++r) {
            const int32_t index = listPage * RowsPerPage + r;
            // The same stepwise reveal as in DrawText, over twelve rows: a fade of 0.5 shows rows
            // 0 to 6.
            if (index >= int32_t(entries.size()) || listFade * RowsPerPage < float(r))
                break;
            char name[32];
            RowName(name, r);
            ZRectF at;
            if (!rects.Get(view, name, at))
                continue;
            char row[48];
            std::snprintf(row, sizeof row, "%s %s", index == selectedRow ? ">" : "-",
                          entries[size_t(index)]->title);
            // The row under the pointer is drawn at full brightness and the others at about half,
            // both scaled by the fade.
            font->colour = Grey(listFade * (index == hoverRow ? 255.0f : 128.0f));
            font->DrawText(view, at.x, at.y + 4.0f, row);
        }
        if (selected) {
            font->colour = Grey(titleFade * 255.0f);
            const float length = float(std::strlen(selected->title));
            // Centres the title on cx + 102 by moving it left 3 pixels per byte, half of a 6-pixel
            // character: 10 bytes start at cx + 72.
            font->DrawText(view, cx + 36 + 66 - 3 * length, cy - 120, selected->title);
            font->DrawText(view, cx + 36, cy - 106, "----------------------");
        }
        if (tabPages[tab] >= RowsPerPage) {
            char indicator[32];
            std::snprintf(indicator, sizeof indicator, "%02d/%02d", listPage + 1,
                          tabPages[tab] / RowsPerPage + 1);
            font->colour = kIndicatorColour;
            font->DrawText(view, cx - 140, cy + 150, indicator);
        }
    }
    for (int32_t t = 0; t < ZDailyTable::TabCount; ++t)
        icons->DrawNamed(view, t == tab ? kTabOn[t] : kTabOff[t], 0,
                         hover == t ? "color_daily" : "color_daily50%");
    // The frame is 4 pixels larger than the 135 by 150 picture in both directions, and is drawn
    // even when no picture has loaded.
    if (tab == ZDailyTable::PhotoTab && selected) {
        if (shapes)
            shapes->DrawRect(view, ZRectF{cx + 34, cy - 22, 139, 154}, ZScreen::PanelFlags,
                             kPanelColour);
        if (photo && photo->texture)
            photo->DrawWhole(view, ZRectF{36, -20, 135, 150}, ZScreen::PanelFlags, 0xFFFFFFFF);
    }
    DrawText(view, cx, cy);
    // Drawn last so that the cursor lies over the rest of the screen.
    input.DrawCursor(view, *icons, hover == HoverNone ? "기본커서" : "손커서");
}
