#pragma once

#include <cstdint>
#include <memory>

#include "ui/ZConsoleFont.h"
#include "ui/ZImage.h"
#include "ui/ZTextRing.h"
#include "world/ZObjBase.h"

// The drop-down console "콘솔": a ring of recent lines, a command line typed from the keyboard's
// character queue with a history, and a few commands forwarded to the game, the level and the
// player. Created from "".
class ZObjConsole : public ZObjBase {
  public:
    static constexpr int32_t RingLines = 30;
    static constexpr int32_t InputCapacity = 80;
    static constexpr int32_t StartLines = 10;
    static constexpr int32_t MinLines = 4;
    static constexpr const char* Prompt = "> ";
    static constexpr const char* Welcome = "Welcome to Grelmark World";
    static constexpr const char* FontFile = "data/misc/font.bmp";
    static constexpr const char* BackgroundFile = "data/misc/consolbg.bmp";

    ZObjConsole();
    ~ZObjConsole() override;

    ZObjBase* Create(const char* args) override;
    void Save(ZSaveText& out, const char* name) override;
    int32_t Message(const char* verb, const char* args) override;
    void Update(float dt) override;
    void Draw(ZView* view) override;

    // Adds a line to the ring; a line of 40 bytes or more is cut (returns true then).
    bool Print(const char* text);
    void Open();
    void Close();

    const ZTextRing& Lines() const { return lines; }
    const char* Input() const { return input; }
    int32_t VisibleLines() const { return visible; }
    float OpenValue() const { return openValue; }
    bool IsOpen() const { return open; }

  private:
    void ReadKeys();
    void Enter();
    void SetInput(const char* afterPrompt);

    std::unique_ptr<ZConsoleFont> font;
    std::unique_ptr<ZImage> background;
    ZTextRing lines{RingLines};
    char input[InputCapacity] = {};
    ZCommandHistory history;
    int32_t visible = StartLines;
    float openValue = 0.0f;
    float speed = 0.0f;
    bool open = false;
    float blink = 0.0f;
};
