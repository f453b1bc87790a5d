/*
 * Gathers one frame of input for a full-screen interface and draws its cursor. Read looks at the
 * hot keys first, then adds the mouse movement to the cursor offset and reduces the click action
 * to two states. It does not limit the cursor, so Clamp has to follow once the view size is known.
 */
#include "ui/ZScreenInput.h"

#include <algorithm>
#include <cstdio>

#include "devices/ZInputDevice.h"
#include "ui/ZActionMap.h"
#include "ui/ZIconSet.h"
#include "world/ZObjBase.h"
#include "world/ZWorld.h"

namespace {

struct HotKey {
    const char* action;
    const char* screen;
};
constexpr HotKey kHotKeys[] = {
    {"Daily", "다이어리"}, {"Map", "콜렉트"}, {"Handphone", "핸드폰"}, {"Bag", "가방"}};
constexpr const char* kSwitchboard = "허드";
constexpr int32_t kStatePressed = 1, kStateReleased = 2, kStateHeld = 3;
constexpr uint32_t kShadowFlags = 0x1C00000;
constexpr uint32_t kCursorFlags = 0xC00000;

} // namespace

bool ZScreenInput::Read(ZObjBase* owner) {
    ZActionMap& map = ZTheActionMap();
    for (const HotKey& key : kHotKeys) {
        // Only the frame of the press counts, so holding the key does not send the request again.
        if (map.GetActionState(owner, key.action, 0) != kStatePressed)
            continue;
        if (ZWorld* world = owner ? owner->World() : nullptr)
            world->SendMessage(kSwitchboard, "켜기", key.screen);
        // Leaves before the mouse is read, so cursor and click keep their values from the previous
        // frame.
        return true;
    }
    if (map.CurrentOwner() == owner && owner)
        if (ZInputDevice* mouse = map.Mouse()) {
            cursorX += float(mouse->Query(0, 1));
            cursorY += float(mouse->Query(0, 2));
        }
    const int32_t state = map.GetActionState(owner, "Click", 0);
    // The first frame of a press already counts as Held; the action's numbers are swapped here,
    // since its 1 means pressed while Released is 1 in this struct.
    click = state == kStateReleased                           ? Released
            : (state == kStatePressed || state == kStateHeld) ? Held
                                                              : 0;
    return false;
}

void ZScreenInput::Clamp(float width, float height) {
    // Clearing the lowest bit makes the size even: a width of 1023 becomes 1022 and the limit 511.
    const float halfW = float(int32_t(width) & ~1) / 2.0f;
    const float halfH = float(int32_t(height) & ~1) / 2.0f;
    cursorX = std::clamp(cursorX, -halfW, halfW);
    cursorY = std::clamp(cursorY, -halfH, halfH);
}

void ZScreenInput::Reset() {
    cursorX = cursorY = 0.0f;
    click = 0;
}

void ZScreenInput::DrawCursor(ZView* view, const ZIconSet& icons, const char* name,
                              const char* shadow) const {
    char shadowName[40];
    if (!shadow) {
        std::snprintf(shadowName, sizeof shadowName, "%ss", name);
        shadow = shadowName;
    }
    // Drawn first so that the icon covers it; the offsets put the shadow 2 to the right of and 4
    // below the icon.
    icons.DrawMoved(view, shadow, cursorX - 9, cursorY, kShadowFlags);
    icons.DrawMoved(view, name, cursorX - 11, cursorY - 4, kCursorFlags);
}
