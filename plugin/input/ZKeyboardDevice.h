#pragma once

#include <cstdint>

#include "devices/ZInputDevice.h"
#include "plugin/input/ZInputSource.h"

// The keyboard: buffered key records applied in the simulation step they belong to, the state
// of every scan code and a queue of typed engine key codes.
class ZKeyboardDevice : public ZInputDevice, public ZMessageHook {
  public:
    static constexpr int32_t RingSize = 256;
    static constexpr int32_t QueueSize = 128;
    static constexpr int32_t ReadPiece = 64;

    // Takes the source (null when set-up failed: the device then reports nothing).
    explicit ZKeyboardDevice(ZInputSource* source);
    ~ZKeyboardDevice() override;

    ZMessageHook* GetMessageHook() override { return this; }
    void Reset() override;
    void Update(uint32_t timeMs) override;
    int32_t Query(int32_t kind, int32_t index) override;
    int32_t OnMessage(uint32_t message, uint32_t wParam, int32_t lParam) override;

    ZInputSource* Source() const { return device; }
    // Records waiting in the ring for a later step.
    int32_t PendingRecords() const { return eventWrite - eventRead; }

  private:
    // Moves the source's records into the ring; false when the device could not be read.
    bool Poll();
    void Append(const ZInputRecord* records, int32_t n);
    void Apply(uint32_t timeMs);
    void QueueCode(int32_t code);
    void Empty();

    ZInputSource* device;
    ZInputRecord events[RingSize] = {};
    int32_t eventWrite = 0;
    int32_t eventRead = 0;
    int32_t chars[QueueSize] = {};
    int32_t charWrite = 0;
    int32_t charRead = 0;
    uint8_t keyState[256] = {};
};
