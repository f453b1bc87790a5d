#pragma once

#include <cstdint>

#include "devices/ZInputDevice.h"
#include "plugin/input/ZInputSource.h"

// The mouse: relative motion summed over one step and the state of buttons 0-3.
class ZMouseDevice : public ZInputDevice, public ZMessageHook {
  public:
    static constexpr int32_t RingSize = 256;
    static constexpr int32_t ReadPiece = 16;

    // Takes the source (null when set-up failed: the device then reports nothing).
    explicit ZMouseDevice(ZInputSource* source);
    ~ZMouseDevice() override;

    ZMessageHook* GetMessageHook() override { return this; }
    void Update(uint32_t timeMs) override;
    int32_t Query(int32_t kind, int32_t index) override;
    int32_t OnMessage(uint32_t message, uint32_t wParam, int32_t lParam) override;

    ZInputSource* Source() const { return device; }
    int32_t Wheel() const { return wheel; }

  private:
    bool Poll();
    void Append(const ZInputRecord* records, int32_t n);

    ZInputSource* device;
    ZInputRecord events[RingSize] = {};
    int32_t eventWrite = 0;
    int32_t eventRead = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t wheel = 0;
    int32_t buttons[4] = {};
};
