#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/ZGlyphFont.h"
#include "ui/ZHolderLink.h"
#include "ui/ZIconSet.h"
#include "ui/ZImage.h"
#include "ui/ZRectSet.h"
#include "ui/ZTextFont.h"
#include "world/ZObjBase.h"

// The bag "가방": a full-screen panel opened by its zipper, with twenty item boxes scrolled ten
// at a time, the selected item's name, description and turning model, and the use and cancel
// buttons. Opened and closed by the display's switchboard ("켜기", "끄기"); while open it owns
// the input. Created from "ICONS RECTS GLYPHFONT TEXTFONT".
class ZModel;

class ZObjBag : public ZObjBase {
  public:
    static constexpr int32_t Slots = 20;
    static constexpr int32_t ScrollStep = 10;
    static constexpr float ZipperRate = 1.4285715f; // the zipper opens in 0.7 s
    static constexpr float TurnRate = 1820.4445f;   // turn units a second (5 degrees)
    static constexpr float DragTurn = 182.04445f;   // turn units a pixel (half a degree)
    static constexpr float PitchMin = 6553.6f, PitchMax = 26214.4f;
    static constexpr uint32_t GlyphFlags = 0x20B00000;
    static constexpr uint32_t FontLayout = 0x292;
    static constexpr uint32_t NameFlags = 0xC80000;
    static constexpr int32_t ModelCacheSize = 4;
    static constexpr int32_t ModelNameCapacity = 64;
    static constexpr float ModelDepth = 40.0f;

    // What the cursor is over.
    enum Hover : int32_t {
        OverModel = 0,
        OverItem = 2,
        OverUse = 3,
        OverNothing = 4,
        OverUp = 5,
        OverDown = 6,
        OverCancel = 7,
    };
    // The click of the frame: none, released this frame, held.
    enum Click : int32_t { NoClick = 0, Clicked = 1, Held = 2 };

    ZObjBag();
    ~ZObjBag() override;

    ZObjBase* Create(const char* args) override;
    void Save(ZSaveText& out, const char* name) override;
    int32_t Message(const char* verb, const char* args) override;
    void Update(float dt) override;
    void Draw(ZView* view) override;

    void Open();
    void Close();
    bool IsOpen() const { return open; }
    const std::vector<std::string>& List() const { return list; }
    int32_t Selected() const { return selected; }
    int32_t ScrollOffset() const { return offset; }
    int32_t HoverState() const { return hover; }
    float Zipper() const { return zipper; }
    float Fade() const { return fade; }
    float Yaw() const { return yaw; }
    float Pitch() const { return pitch; }
    const ZIconSet* Icons() const { return icons.get(); }
    const ZRectSet& Rects() const { return rects; }
    // The model drawn for an item's model word (the cache's, loaded when not there); null when it
    // does not load.
    ZModel* CachedModel(const char* word);
    int32_t CachedModels() const;
    // The cursor offset from the view centre (pixels).
    float CursorX() const { return cursorX; }
    float CursorY() const { return cursorY; }

  private:
    void BuildList();
    void Select(int32_t index);
    void Input(ZView* view, float width, float height);
    void DrawZipper(ZView* view, float phase);
    void DrawContents(ZView* view, float width, float height);
    void DrawInformation(ZView* view, float width, float height);
    void DrawCursor(ZView* view, float x, float y);
    void DrawModel(ZView* view, float width, float height);
    void Play(const char* sound);
    const char* UseScript() const;

    std::string arguments;
    ZHolderLink holder;
    std::unique_ptr<ZIconSet> icons;
    ZRectSet rects;
    std::unique_ptr<ZGlyphFont> glyphs;
    std::unique_ptr<ZTextFont> text;
    std::unique_ptr<ZImage> shape;
    std::vector<std::string> list;
    bool open = false;
    int32_t offset = 0;
    int32_t selected = -1;
    int32_t queuedName = -2; // the selection whose name the text font holds
    int32_t hover = OverNothing;
    int32_t click = NoClick;
    bool dragging = false;
    float cursorX = 0.0f, cursorY = 0.0f;
    float lastX = 0.0f, lastY = 0.0f;
    float zipper = 0.0f;
    float fade = 0.0f;
    float yaw = 0.0f, pitch = PitchMin;
    // The last models shown, replaced in turn.
    struct CachedEntry {
        char name[ModelNameCapacity] = {};
        ZModel* model = nullptr;
    };
    CachedEntry models[ModelCacheSize];
    int32_t nextModel = 0;
};
