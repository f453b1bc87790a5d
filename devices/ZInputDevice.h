#pragma once

#include <cstdint>

#include "devices/ZDeviceBase.h"

// Keyboard, mouse and IME devices and the input descriptors. Slots 4-9 after the common four.
class ZInputDevice : public ZDeviceBase {
public:
    virtual void Reset() {}                                                               // 4
    // Once per simulation step, with the step's scheduled time in milliseconds.
    virtual void Update(uint32_t timeMs) {}                                               // 5
    virtual int32_t Query(int32_t kind, int32_t index) { return 0; }                      // 6
    virtual ZInputDevice* Create(const char* kind, ZWindowHandle window) { return nullptr; } // 7
    virtual void PushResult(const char* text) {}                                          // 8
    virtual void SetComposition(const char* text, const uint8_t* attributes) {}           // 9
};
