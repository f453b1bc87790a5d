#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/ZDailyTable.h"
#include "ui/ZGlyphFont.h"
#include "ui/ZIconSet.h"
#include "ui/ZImage.h"
#include "ui/ZRectSet.h"
#include "ui/ZScreenInput.h"
#include "world/ZObjBase.h"

class ZObjPlayer;

// The diary "다이어리": the pages the player has found, in three tabs (memo, document, photo),
// a list of twelve titles a page and the chosen page's text or photograph. Created from
// "ICONS RECTS GLYPHFONT TEXTFONT" (the text font is not used); the pages come from
// "data/misc/daily.txt".
class ZObjDaily : public ZObjBase {
  public:
    static constexpr const char* TableFile = "data/misc/daily.txt";
    static constexpr int32_t RowsPerPage = 12;
    static constexpr int32_t LinesPerPage = 10;
    // Hover states.
    enum Hover : int32_t {
        HoverMemo = 0,
        HoverDocument = 1,
        HoverPhoto = 2,
        HoverNone = 3,
        HoverClose = 4,
        HoverListPage = 5,
        HoverTextPage = 6,
        HoverRow = 7
    };

    ZObjDaily();
    ~ZObjDaily() override;

    ZObjBase* Create(const char* args) override;
    void Save(ZSaveText& out, const char* name) override;
    int32_t Message(const char* verb, const char* args) override;
    void Update(float dt) override;
    void Draw(ZView* view) override;

    void Open();
    void Close();

    const ZDailyTable& Table() const { return table; }
    bool IsOpen() const { return open; }
    int32_t Tab() const { return tab; }
    int32_t ListPage() const { return listPage; }
    int32_t TextPage() const { return textPage; }
    int32_t LineCount() const { return lineCount; }
    int32_t HoverState() const { return hover; }
    int32_t TabPages(int32_t t) const { return t >= 0 && t < 3 ? tabPages[t] : 0; }
    const ZDailyTable::Entry* Selected() const { return selected; }
    bool PhotoLoaded() const { return photo && photo->texture != 0; }
    const ZScreenInput& Input() const { return input; }

  private:
    ZObjPlayer* Holder() const;
    // The found pages of the current tab, in order.
    std::vector<const ZDailyTable::Entry*> TabEntries() const;
    void PointAndClick();
    void Play(const char* sound);
    void DrawText(ZView* view, float cx, float cy);

    ZDailyTable table;
    std::unique_ptr<ZIconSet> icons;
    ZRectSet rects;
    std::unique_ptr<ZGlyphFont> font;
    std::unique_ptr<ZImage> photo;
    std::unique_ptr<ZImage> shapes;
    std::string arguments;
    bool open = false;
    std::vector<std::string> pages;
    int32_t tabPages[ZDailyTable::TabCount] = {};
    int32_t tab = 0;
    int32_t listPage = 0;
    int32_t selectedRow = -1; // index among the current tab's pages
    const ZDailyTable::Entry* selected = nullptr;
    int32_t lineCount = 0;
    int32_t textPage = 0;
    float listFade = 0.0f, textFade = 0.0f, titleFade = 0.0f;
    int32_t hover = HoverNone;
    int32_t hoverRow = -1;
    ZScreenInput input;
    float viewWidth = 640.0f, viewHeight = 480.0f;
};
