#pragma once

#include <cstdint>
#include <memory>

#include "ui/ZHolderLink.h"
#include "ui/ZIconSet.h"
#include "world/ZObjBase.h"

class ZItemHolder;

// The heads-up display "허드": the player's condition, the frame with the item in hand, the
// icon at the pointer and short blinking notices of picked-up things, drawn from the interface
// icons. It is also the switchboard of the full-screen interfaces (bag, diary, collection,
// phone): "켜기" with a screen's name opens it, or closes it when it is the open one, and only
// one is open at a time. Created by the player with "*holder ID" (the player's id).
class ZObjHud : public ZObjBase {
  public:
    enum Notice : int32_t { BagNotice, DiaryNotice, PieceNotice, NoticeCount };
    static constexpr int32_t NameCapacity = 32;
    static constexpr float NoticeSeconds = 2.4f;
    static constexpr float BlinkSeconds = 0.2f;
    static constexpr uint32_t DrawFlags = 0x800000;      // added light
    static constexpr uint32_t ShadowColour = 0xA0000000; // blended black under the pointer
    static constexpr const char* IconFile = "data/misc/gui/icon.ini";
    static constexpr const char* ModeVariable = "인벤토리모드";

    ZObjHud();
    ~ZObjHud() override;

    ZObjBase* Create(const char* args) override;
    // The player makes its display when it joins the world: a saved game holds nothing of it.
    void Save(ZSaveText& out, const char* name) override {}
    int32_t Message(const char* verb, const char* args) override;
    void Update(float dt) override;
    void Draw(ZView* view) override;

    const char* OpenInterface() const { return open; }
    int32_t InventoryMode();
    float NoticeTimer(int32_t notice) const { return timers[notice]; }
    bool NoticeBlink(int32_t notice) const { return blinkOn[notice]; }
    const ZIconSet* Icons() const { return icons.get(); }
    // The icon names drawn by the last Draw, for the tests and the benches.
    int32_t LastIconCount() const { return drawnIcons; }

  private:
    void Switch(const char* name);
    void StartNotice(const char* what);
    void SetInventoryMode(int32_t mode);
    void DrawIcon(ZView* view, const char* name, const char* colourName);

    std::unique_ptr<ZIconSet> icons;
    ZHolderLink holder;
    char open[NameCapacity] = {};
    float timers[NoticeCount] = {};
    float blinkClock[NoticeCount] = {};
    bool blinkOn[NoticeCount] = {};
    int32_t drawnIcons = 0;
};
