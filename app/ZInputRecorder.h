#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "app/ZRecording.h"
#include "devices/ZInputDevice.h"

// The game's input between the devices and its readers. Once per update (it is the one polled
// device) it either polls the keyboard and the mouse and drains the keyboard's and the input
// method's queues into one frame, which it hands to a recording when one is being made, or, in a
// replay, takes the next recorded frame instead. The action map and every reader of typed text
// then read that frame through the three devices it offers, so that a live game and its replay
// see the same input in the same updates.
class ZInputRecorder : public ZInputDevice {
  public:
    // Live input from the given devices (any may be null); each frame also goes to writer when
    // one is given.
    ZInputRecorder(ZInputDevice* keyboard, ZInputDevice* mouse, ZInputDevice* ime,
                   ZRecordingWriter* writer);
    // Recorded input: one frame per update, in order; after the last one nothing is pressed.
    explicit ZInputRecorder(const std::vector<ZInputFrame>* frames);
    ~ZInputRecorder() override;

    // The frame of the update that begins.
    void Update(uint32_t timeMs) override;

    ZInputDevice* Keyboard() { return &keyboardView; }
    ZInputDevice* Mouse() { return &mouseView; }
    ZInputDevice* Ime() { return &imeView; }

    const ZInputFrame& Current() const { return current; }
    // Updates begun so far.
    int64_t Updates() const { return updates; }
    bool Replaying() const { return frames != nullptr; }
    // A replay has handed out every recorded frame.
    bool Finished() const { return frames && static_cast<size_t>(updates) >= frames->size(); }

  private:
    class View : public ZInputDevice {
      public:
        View(ZInputRecorder& owner, int32_t which) : owner(owner), which(which) {}
        int32_t Query(int32_t kind, int32_t index) override;
        void Reset() override;

      private:
        ZInputRecorder& owner;
        int32_t which;
    };
    enum : int32_t { kKeyboard = 0, kMouse = 1, kIme = 2 };

    void Capture(uint32_t timeMs);
    void Queue(const ZInputFrame& frame);
    int32_t Query(int32_t which, int32_t kind, int32_t index);
    void Reset(int32_t which);

    ZInputDevice* keyboard = nullptr;
    ZInputDevice* mouse = nullptr;
    ZInputDevice* ime = nullptr;
    ZRecordingWriter* writer = nullptr;
    const std::vector<ZInputFrame>* frames = nullptr;

    ZInputFrame current;
    std::deque<uint8_t> keyQueue;
    std::deque<uint16_t> imeQueue;
    int64_t updates = 0;
    View keyboardView{*this, kKeyboard};
    View mouseView{*this, kMouse};
    View imeView{*this, kIme};
};
