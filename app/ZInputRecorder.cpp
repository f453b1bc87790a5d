/*
 * Builds one input frame per update and answers device queries from it. Update takes the frame
 * from Capture or from the recorded list, hands live ones to the writer, then appends their typed
 * characters to two queues. Keys, buttons and mouse position are replaced with each update, while
 * typed characters wait in their queues until a query removes them. The views hold no input
 * themselves; they pass their device number to the shared Query and Reset.
 */
#include "app/ZInputRecorder.h"

namespace {

// Query kinds and the special indices of the input devices.
constexpr int32_t kAxis = 0;
constexpr int32_t kButton = 1;
constexpr int32_t kKeyState = 2;
constexpr int32_t kCharacters = 3;
constexpr int32_t kExists = -1;
constexpr int32_t kComposition = -2;
constexpr int32_t kAxisX = 1;
constexpr int32_t kAxisY = 2;

} // namespace

ZInputRecorder::ZInputRecorder(ZInputDevice* keyboard, ZInputDevice* mouse, ZInputDevice* ime,
                               ZRecordingWriter* writer)
    : keyboard(keyboard), mouse(mouse), ime(ime), writer(writer) {}

// The list is kept by pointer and must outlive the recorder. A non-null pointer is what selects
// replay; the devices and the writer stay null.
ZInputRecorder::ZInputRecorder(const std::vector<ZInputFrame>* frames) : frames(frames) {}

ZInputRecorder::~ZInputRecorder() = default;

void ZInputRecorder::Update(uint32_t timeMs) {
    if (frames) {
        const auto at = static_cast<size_t>(updates);
        // Past the end an empty frame takes over, so keys held in the last recorded frame do not
        // stay down.
        current = at < frames->size() ? (*frames)[at] : ZInputFrame{};
    } else {
        Capture(timeMs);
        if (writer)
            writer->Add(current);
    }
    ++updates;
    Queue(current);
}

void ZInputRecorder::Capture(uint32_t timeMs) {
    current = ZInputFrame{};
    if (keyboard) {
        keyboard->Update(timeMs);
        for (int32_t code = 0; code < ZInputFrame::kKeyCodes; ++code)
            current.SetKey(code, keyboard->Query(kKeyState, code) != 0);
        // The size test comes before the query, so once the frame is full no further character is
        // taken from the device. Zero ends the loop; codes outside the range are consumed but
        // dropped and do not count towards the limit.
        for (int32_t c; current.keyChars.size() < ZInputFrame::kMaxKeyChars &&
                        (c = keyboard->Query(kCharacters, 0)) != 0;)
            if (c > 0 && c < ZInputFrame::kKeyCodes)
                current.keyChars.push_back(static_cast<uint8_t>(c));
    }
    if (mouse) {
        mouse->Update(timeMs);
        current.mouseX = mouse->Query(kAxis, kAxisX);
        current.mouseY = mouse->Query(kAxis, kAxisY);
        for (int32_t b = 0; b < ZInputFrame::kButtons; ++b)
            if (mouse->Query(kButton, b))
                current.buttons |= static_cast<uint8_t>(1u << b);
    }
    if (ime) {
        for (int32_t c; current.imeChars.size() < ZInputFrame::kMaxImeChars &&
                        (c = ime->Query(kCharacters, 0)) != 0;)
            current.imeChars.push_back(static_cast<uint16_t>(c));
        current.composition = static_cast<uint16_t>(ime->Query(kCharacters, kComposition));
    }
}

void ZInputRecorder::Queue(const ZInputFrame& frame) {
    // The queues hold what the devices' own would; past that the oldest entries go.
    for (uint8_t c : frame.keyChars) {
        if (keyQueue.size() >= ZInputFrame::kMaxKeyChars)
            keyQueue.pop_front();
        keyQueue.push_back(c);
    }
    for (uint16_t c : frame.imeChars) {
        if (imeQueue.size() >= ZInputFrame::kMaxImeChars)
            imeQueue.pop_front();
        imeQueue.push_back(c);
    }
}

int32_t ZInputRecorder::Query(int32_t which, int32_t kind, int32_t index) {
    switch (which) {
        case kKeyboard:
            // Existence is answered with 1 whether or not a device is attached, so readers in a
            // replay, where there is none, still find a keyboard.
            if (kind == kKeyState)
                return index == kExists ? 1 : current.KeyDown(index) ? 1 : 0;
            if (kind == kCharacters) {
                if (index == kExists)
                    return 1;
                if (index == kComposition || keyQueue.empty())
                    return 0;
                const int32_t c = keyQueue.front();
                keyQueue.pop_front();
                return c;
            }
            return 0;
        case kMouse:
            if (kind == kAxis)
                return index == kAxisX ? current.mouseX : index == kAxisY ? current.mouseY : 0;
            if (kind == kButton)
                return index >= 0 && index < ZInputFrame::kButtons ? (current.buttons >> index) & 1
                                                                   : 0;
            return 0;
        default:
            if (kind != kCharacters)
                return 0;
            if (index == kExists)
                return 1;
            // The composition comes from the frame, so asking again in the same update gives the
            // same value, unlike the characters below, which are gone once read.
            if (index == kComposition)
                return current.composition;
            if (imeQueue.empty())
                return 0;
            {
                const int32_t c = imeQueue.front();
                imeQueue.pop_front();
                return c;
            }
    }
}

// The current frame is left alone, so keys held down still read as down. In a replay the device
// pointers are null and only the queues are emptied.
void ZInputRecorder::Reset(int32_t which) {
    // A screen that takes typed text starts with empty queues; the input method also begins to
    // listen only after its reset.
    if (which == kKeyboard) {
        keyQueue.clear();
        if (keyboard)
            keyboard->Reset();
    } else if (which == kIme) {
        imeQueue.clear();
        if (ime)
            ime->Reset();
    }
}

int32_t ZInputRecorder::View::Query(int32_t kind, int32_t index) {
    return owner.Query(which, kind, index);
}

void ZInputRecorder::View::Reset() {
    owner.Reset(which);
}
