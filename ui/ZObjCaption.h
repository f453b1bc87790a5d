#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/ZCaptionLines.h"
#include "ui/ZImage.h"
#include "ui/ZScreenQuad.h"
#include "ui/ZTextFont.h"
#include "world/ZObjBase.h"

// The caption "자막": up to three centred lines of subtitles at the bottom of the screen, shown
// for a given time and fading out, cinema bars, and a choice mode in which the player clicks a
// line and a script function receives its number in "$USER_SELECT". Created from "*font FILE".
class ZObjCaption : public ZObjBase {
  public:
    static constexpr int32_t NameCapacity = 32; // 31 bytes
    static constexpr uint32_t FontLayout = 0x292;
    static constexpr uint32_t TextFlags = 0xC80000;
    static constexpr uint32_t HoverColour = 0xFFFFFFE0;
    static constexpr float LineHeight = 20.0f;
    static constexpr float FadeTime = 0.78125f;

    ZObjCaption();
    ~ZObjCaption() override;

    ZObjBase* Create(const char* args) override;
    void Save(ZSaveText& out, const char* name) override;
    int32_t Message(const char* verb, const char* args) override;
    void Update(float dt) override;
    void Draw(ZView* view) override;

    const ZCaptionLines& Lines() const { return lines; }
    const ZRectF& LineRect(int32_t i) const { return rects[i]; }
    float DisplayEnd() const { return displayEnd; }
    bool ChoiceMode() const { return choice; }
    int32_t Hovered() const { return hovered; }
    float BarValue() const { return bar; }
    const char* Function() const { return function; }
    const char* Speaker() const { return speaker; }
    ZTextFont* Font() const { return font.get(); }

  private:
    void SetLines(const char* text);
    void RunFunction();
    void DrawBars(ZView* view, float width, float height);
    bool Layout(float width, float height);

    std::unique_ptr<ZTextFont> font;
    std::unique_ptr<ZImage> shapes; // untextured rectangles
    std::string fontPath;
    ZCaptionLines lines;
    ZRectF rects[ZCaptionLines::MaxLines] = {};
    float displayEnd = 0.0f;
    bool choice = false;
    bool clicked = false;
    int32_t hovered = -1;
    float cursorX = 0.0f, cursorY = 0.0f;
    char function[NameCapacity] = {};
    char speaker[NameCapacity] = {};
    float bar = 0.0f;
    float barSpeed = 0.0f;
    float barEnd = 0.0f;
    float layoutWidth = 0.0f, layoutHeight = 0.0f;
};
