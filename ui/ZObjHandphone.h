#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/ZGlyphFont.h"
#include "ui/ZIconSet.h"
#include "ui/ZImage.h"
#include "ui/ZRectSet.h"
#include "ui/ZScreenInput.h"
#include "world/ZObjBase.h"

// The mobile phone "핸드폰": text messages sent by scripts ("SendMail"), newest first, up to 50.
// While open it lists the messages in the phone's screen with their titles and dates, shows the
// chosen one's text, and deletes a message that is double-clicked.
class ZObjHandphone : public ZObjBase {
  public:
    static constexpr int32_t MaxMessages = 50;
    static constexpr int32_t TitleCapacity = 16; // 15 bytes
    static constexpr size_t TextLimit = 511;     // bytes kept of one message
    static constexpr const char* IconFile = "data/misc/gui/icon.ini";
    static constexpr const char* RectFile = "data/misc/gui/rect.ini";
    static constexpr const char* FontFile = "data/misc/돋음12.fnt";
    // The phone's own tables, read when the shared ones do not hold the phone.
    static constexpr const char* OwnIconFile = "data/misc/gui/iconPhone.ini";
    static constexpr const char* OwnRectFile = "data/misc/gui/rectPhone.ini";
    static constexpr const char* ScreenRect = "핸드폰화면";
    static constexpr const char* Hint = " 확인더블:삭제";
    static constexpr float RowHeight = 18.0f;
    static constexpr float DoubleClickTime = 0.4f; // seconds between the clicks of a double click

    struct Mail {
        int32_t arrival = 0; // game-clock seconds
        char title[TitleCapacity] = {};
        std::vector<std::string> lines;
        char date[24] = {};
        std::string text; // as received, for saving
    };

    ZObjHandphone();
    ~ZObjHandphone() override;

    ZObjBase* Create(const char* args) override;
    void Save(ZSaveText& out, const char* name) override;
    int32_t Message(const char* verb, const char* args) override;
    void Update(float dt) override;
    void Draw(ZView* view) override;

    // Stores a message that arrived at the given game-clock second; sound and arrival mark only
    // when notify is set (a restored message arrived long ago).
    void Receive(const char* text, int32_t arrival, bool notify);
    void Open();
    void Close();
    // Removes message i (0 newest); out-of-range indexes do nothing.
    void Delete(int32_t i);

    int32_t Count() const { return static_cast<int32_t>(mails.size()); }
    const Mail& At(int32_t i) const { return mails[static_cast<size_t>(i)]; }
    float LastArrival() const { return lastArrival; }
    int32_t SelectedMail() const { return selectedMail; }
    bool IsOpen() const { return open; }
    // The rows of the message list within the phone's screen, in pixels of the last drawn view.
    bool RowRect(int32_t row, ZRectF& out) const;

  private:
    void PointAndClick();
    int32_t ListRows(const ZRectF& screen) const;

    std::unique_ptr<ZIconSet> icons;
    ZRectSet rects;
    std::unique_ptr<ZGlyphFont> font;
    std::vector<Mail> mails;
    float lastArrival = -1.0f;
    ZScreenInput input;
    bool open = false;
    int32_t selectedMail = -1;
    int32_t lastClickMail = -1;
    float lastClickTime = -100.0f;
    float viewWidth = 640.0f, viewHeight = 480.0f;
};

// The date a phone shows for a message that arrived at the given game-clock second: the month is
// always 3 and the day counts from 13.
void ZPhoneDate(char (&out)[24], int32_t seconds);
