#pragma once

#include <cstdint>

#include "ui/ZLayout.h"
#include "world/ZObjBase.h"

class ZIconSet;
class ZView;

// What the full-screen interfaces share: how they draw shapes in pixels, their object flags
// while open and the speed of their fades.
namespace ZScreen {
constexpr uint32_t PixelLayout =
    ZLayout::Left | ZLayout::Top | ZLayout::PixelPos | ZLayout::PixelSize;
constexpr uint32_t PanelFlags = 0x20700000; // depth always, no depth write, deferred
constexpr int32_t OpenFlags = kFlagUpdate | kFlagDrawAfter;
constexpr int32_t CloseFlags = kFlagDrawMain | kFlagUpdate | kFlagDrawAfter;
constexpr float FadeSpeed = 3.0f; // fades reach 1 in a third of a second
} // namespace ZScreen

// The input a full-screen interface (diary, phone, puzzle) reads while it owns the input: the hot
// keys that switch to another screen through "허드", the cursor offset from the view centre and
// the click state of the "Click" action.
struct ZScreenInput {
    static constexpr int32_t Released = 1; // click state: released in this frame
    static constexpr int32_t Held = 2;

    float cursorX = 0.0f, cursorY = 0.0f;
    int32_t click = 0;

    // Reads one frame's input for owner; true when a hot key asked "허드" for another screen (or
    // for closing this one), and nothing else is to happen in that frame.
    bool Read(ZObjBase* owner);
    // Keeps the cursor within half the view (sizes rounded down to even numbers) of the centre.
    void Clamp(float width, float height);
    void Reset();
    // The cursor icon at the cursor point with its shadow icon (the name followed by "s" unless
    // another is given) beneath it.
    void DrawCursor(ZView* view, const ZIconSet& icons, const char* name,
                    const char* shadow = nullptr) const;
};
