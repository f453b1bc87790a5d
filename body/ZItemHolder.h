#pragma once

#include <cstdint>

class ZPlayerInput;

// The player's items as the interface objects (bag, diary, compass, HUD) read and change them.
// A second interface of the player object; the defaults are those of a holder without input.
class ZItemHolder {
  public:
    static constexpr int32_t kPieceCount = 9;

    virtual ~ZItemHolder() = default;
    virtual ZPlayerInput* InputContext() { return nullptr; }
    // Compass heading in degrees.
    virtual float Heading() { return 0.0f; }
    virtual void AddItem(const char* name) = 0;
    virtual void ItemEvent(const char* name) {}
    virtual void AddDiaryPage(const char* name) = 0;
    virtual void SelectItem(const char* name) = 0;
    // Piece flags 0-8; any other index is refused (set) or reads 0 (get).
    virtual void SetPieceFlag(int32_t index) = 0;
    virtual int32_t GetPieceFlag(int32_t index) = 0;
};
