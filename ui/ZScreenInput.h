#pragma once

#include <cstdint>

class ZObjBase;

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
};
