#pragma once

#include <cstdint>
#include <deque>

class ZGlyphFont;
class ZImage;
class ZView;

// The scrolling chat list of the network game and the lobby: the newest 60 lines of up to 60
// bytes, of which 19 show, the block growing upward as the first lines arrive.
class ZMessageList {
  public:
    static constexpr int32_t kLineBytes = 60;
    static constexpr int32_t kRowsShown = 19;
    static constexpr int32_t kCapacity = 60;
    static constexpr float kRowHeight = 15.0f;
    static constexpr float kMarginX = 20.0f;
    static constexpr float kMarginY = 20.0f;
    static constexpr float kBorder = 1.0f;
    static constexpr uint32_t kFrameColour = 0xFF444444;

    struct Line {
        char text[kLineBytes + 1];
    };

    void SetRect(float x, float y, float width, float height);
    // Cuts a text into lines of 59 or 60 bytes, never splitting a two-byte character.
    void AddText(const char* text);
    void AddLine(const char* line);
    void Clear();
    // From the first visible line, at most kRowsShown lines one row apart.
    void Draw(ZGlyphFont* font, ZView* view) const;
    // The same inside its outlines: the rectangle, the scroll column with its two boxes and the
    // scroll rectangle, in the frame colour.
    void DrawFramed(ZImage* image, ZGlyphFont* font, ZView* view) const;

    int32_t Count() const { return count; }
    const std::deque<Line>& Lines() const { return lines; }
    // The lines drawn, from the first visible one: at most kRowsShown.
    int32_t FirstVisible() const { return firstVisible; }
    float TextX() const { return textX; }
    float TextY() const { return textY; }
    const float* Rect() const { return rect; }
    const float* ScrollRect() const { return scroll; }

  private:
    bool filling = false;
    int32_t capacity = 0;
    int32_t count = 0;
    float textX = 0, textY = 0;
    float rect[4] = {};
    float scroll[4] = {};
    std::deque<Line> lines;
    int32_t firstVisible = 0;
};
