#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ZObjBase;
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

    // What the interface shows of the holder. The object that holds the items (its "UserItem"
    // variable is the held item), none by default.
    virtual ZObjBase* HolderObject() { return nullptr; }
    virtual int32_t HealthValue() { return 100; }
    // Item names in order of acquisition.
    virtual const std::vector<std::string>& ItemNames() {
        static const std::vector<std::string> none;
        return none;
    }
    // The held item's name, "" for none.
    virtual const char* HeldItem() { return ""; }
    // The icon drawn at the pointer: present only while the holder has the input focus.
    virtual const char* PointerIcon() { return nullptr; }
};
