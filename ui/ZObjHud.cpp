#include "ui/ZObjHud.h"

#include <cstdio>
#include <cstring>

#include "body/ZItemHolder.h"
#include "foundation/ZText.h"
#include "render/ZCurrentRenderer.h"
#include "world/ZCommands.h"
#include "world/ZItemTable.h"
#include "world/ZScriptValue.h"
#include "world/ZWorld.h"

namespace {

enum : int32_t {
    kVerbOn = 10,
    kVerbIcon = 86,
};

constexpr const char* kSelf = "허드";
constexpr const char* kCompass = "나침반";

// The notices, by the word of the "아이콘" message, with the icon that blinks for each.
struct NoticeKind {
    const char* word;
    const char* icon;
};
constexpr NoticeKind kNotices[ZObjHud::NoticeCount] = {
    {"가방", "hud가방2"},
    {"다이어리", "hud다이어리2"},
    {"미궁조각", "hud콜렉트2"},
};

// The menu icons of the inventory mode and the screen each stands for.
struct MenuIcon {
    const char* icon;
    const char* screen;
};
constexpr MenuIcon kMenu[] = {
    {"hud다이어리", "다이어리"},
    {"hud콜렉트", "콜렉트"},
    {"hud핸드폰", "핸드폰"},
    {"hud가방", "가방"},
};

} // namespace

ZObjHud::ZObjHud() = default;
ZObjHud::~ZObjHud() = default;

ZObjBase* ZObjHud::Create(const char* args) {
    auto* hud = new ZObjHud();
    int32_t id = 0;
    GetArg(args ? args : "", "*holder", "%d", &id);
    if (id > 0)
        hud->holder.Bind(static_cast<uint32_t>(id));
    hud->icons = std::make_unique<ZIconSet>(ZCurrentRenderer());
    hud->icons->Load(IconFile);
    hud->SetInventoryMode(0);
    return hud;
}

int32_t ZObjHud::InventoryMode() {
    const ZScriptValue* v = GetVariable(ModeVariable);
    return v ? v->intValue : 0;
}

void ZObjHud::SetInventoryMode(int32_t mode) {
    ZScriptValue v;
    v.SetInt(mode);
    SetVariable(ModeVariable, v);
}

void ZObjHud::Switch(const char* name) {
    // A screen that has not been made (not acquired, or not built) is not switched to.
    if (!world || !world->FindObject(name))
        return;
    if (open[0]) {
        world->SendMessage(open, "끄기", "");
        if (std::strcmp(open, name) == 0) {
            SetInventoryMode(0);
            open[0] = '\0';
            return;
        }
    }
    world->SendMessage(name, "켜기", "");
    SetInventoryMode(1);
    ZCopyText(open, sizeof open, name);
}

void ZObjHud::StartNotice(const char* what) {
    for (int32_t i = 0; i < NoticeCount; ++i) {
        if (std::strcmp(what, kNotices[i].word) != 0)
            continue;
        timers[i] = NoticeSeconds;
        blinkClock[i] = 0.0f;
        blinkOn[i] = true;
        SetFlags(kFlagUpdate, 1);
    }
}

int32_t ZObjHud::Message(const char* verb, const char* args) {
    char word[64] = {};
    NextWord(args ? args : "", word);
    switch (VerbCode(verb)) {
        case kVerbOn:
            if (std::strcmp(word, kSelf) == 0)
                SetFlags(kFlagDrawAfter, 1);
            else if (word[0])
                Switch(word);
            break;
        case kVerbIcon:
            StartNotice(word);
            break;
        default:
            break;
    }
    return 0;
}

void ZObjHud::Update(float dt) {
    bool ticking = false;
    for (int32_t i = 0; i < NoticeCount; ++i) {
        timers[i] -= dt;
        blinkClock[i] += dt;
        ticking = ticking || timers[i] > 0.0f;
    }
    if (!ticking)
        SetFlags(~kFlagUpdate, 3);
}

void ZObjHud::DrawIcon(ZView* view, const char* name, const char* colourName) {
    if (!icons || !name || !name[0])
        return;
    if (icons->Find(name))
        ++drawnIcons;
    if (colourName)
        icons->DrawNamed(view, name, DrawFlags, colourName);
    else
        icons->Draw(view, name, DrawFlags);
}

void ZObjHud::Draw(ZView* view) {
    drawnIcons = 0;
    ZItemHolder* items = holder.Get(world);
    const bool inventory = InventoryMode() != 0;

    // 1. Condition, without the compass in its "a" form.
    const int32_t health = items ? items->HealthValue() : 100;
    char condition[NameCapacity];
    std::snprintf(condition, sizeof condition, "상태_%d%s",
                  health >= 70   ? 1
                  : health >= 40 ? 2
                                 : 3,
                  world && world->FindObject(kCompass) ? "" : "a");
    DrawIcon(view, condition, inventory ? "color_hud50%" : "color_hud");

    if (inventory) {
        // 2. The screens' menu icons, the open one glowing.
        for (const MenuIcon& m : kMenu) {
            char name[NameCapacity];
            std::snprintf(name, sizeof name, "%s%s", m.icon,
                          std::strcmp(open, m.screen) == 0 ? "_g" : "");
            DrawIcon(view, name, nullptr);
        }
    } else {
        // 3. The notice with the most time left blinks; then the frame and the item in hand.
        int32_t latest = -1;
        for (int32_t i = 0; i < NoticeCount; ++i)
            if (timers[i] > 0.0f && (latest < 0 || timers[i] > timers[latest]))
                latest = i;
        if (latest >= 0) {
            if (blinkClock[latest] > BlinkSeconds) {
                blinkOn[latest] = !blinkOn[latest];
                blinkClock[latest] = 0.0f;
            }
            if (blinkOn[latest])
                DrawIcon(view, kNotices[latest].icon, nullptr);
        }
        DrawIcon(view, "틀", nullptr);
        if (items && items->HeldItem()[0])
            if (const ZItemTable::Item* item = ZGlobalItemTable().Find(items->HeldItem()))
                DrawIcon(view, item->icon, nullptr);
    }
    // 4. The pointer's icon, while the player has the input. Added light cannot be seen on a
    // white wall, so its shadow icon (name + "s"), when the set has one, dims the place first.
    if (const char* pointer = items ? items->PointerIcon() : nullptr) {
        char shadow[NameCapacity + 1];
        std::snprintf(shadow, sizeof shadow, "%ss", pointer);
        if (icons)
            icons->DrawColour(view, shadow, 0, ShadowColour);
        DrawIcon(view, pointer, nullptr);
    }
    // 5. The level draws its glow after the display; a view has no id of its own.
    if (world)
        world->SendMessage("배경", "글로우그리기", "0");
}
