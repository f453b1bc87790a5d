#pragma once

#include <cstdint>
#include <memory>

#include "ui/ZGlyphFont.h"
#include "ui/ZTextRing.h"
#include "world/ZObjBase.h"

// The chat box of a network game: the five newest of ten recent lines and an input line typed
// through the IME device, Korean included. While a syllable is being composed it is drawn at the
// cursor and replaced as keys arrive. A line entered is shown here and sent to the network
// parser. Created from "".
class ZObjChatBox : public ZObjBase {
  public:
    static constexpr int32_t RingLines = 10;
    static constexpr int32_t ShownLines = 5;
    static constexpr int32_t InputCapacity = 80; // lines stay within 79 bytes
    static constexpr const char* Prompt = "] ";
    static constexpr const char* Welcome = "어서오세요";
    static constexpr const char* Me = "나야";
    static constexpr const char* FontFile = "data/misc/돋음12.fnt";
    static constexpr uint32_t Colour = 0xC8C8C8C8;
    static constexpr uint32_t DrawFlags = 0xC80000;
    static constexpr float InputX = 119.0f, InputY = 443.0f;
    static constexpr float LinesX = 20.0f, NewestY = 400.0f, LinePitch = 20.0f;

    ZObjChatBox();
    ~ZObjChatBox() override;

    ZObjBase* Create(const char* args) override;
    void Save(ZSaveText& out, const char* name) override;
    int32_t Message(const char* verb, const char* args) override;
    void Update(float dt) override;
    void Draw(ZView* view) override;

    void Open();
    void Close();
    const ZTextRing& Lines() const { return lines; }
    const char* Input() const { return input; }
    // The syllable being composed, as CP949 bytes ("" when none).
    void Composition(char out[3]) const;
    ZGlyphFont* Font() const { return font.get(); }

  private:
    void ReadIme();
    void Enter();
    void Append(int32_t code);
    void Backspace();
    void SetInput(const char* afterPrompt);

    std::unique_ptr<ZGlyphFont> font;
    ZTextRing lines{RingLines};
    char input[InputCapacity] = {};
    ZCommandHistory history;
    float blink = 0.0f;
};
