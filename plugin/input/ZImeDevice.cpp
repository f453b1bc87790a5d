/*
 * Turns SDL's text events into the IME messages the device understands and keeps the finished
 * characters in a byte ring. The event watch writes the converted text into the device's own
 * context and calls OnMessage, which copies from there into the composition or the ring. Character
 * messages enter through OnMessage as well. Query then hands out one character per call. Until
 * Reset has enabled the device, both messages and events are ignored.
 */
#include "plugin/input/ZImeDevice.h"

#include <cstring>

#include "platform/ZMessages.h"

// Built this way the device watches no events; Create makes one that does.
ZImeDevice::ZImeDevice() : ZImeDevice(nullptr, false) {}

ZImeDevice::ZImeDevice(ZWindowHandle w, bool watch) : window(w), watching(watch) {
    ReadLayout();
    compositionFlags = 0;
    compositionLength = 0;
    // The messages read their text through this pointer, so it leads to the context the event
    // handlers fill.
    inputContext = &context;
    if (watching)
        SDL_AddEventWatch(&ZImeDevice::Watch, this);
}

ZImeDevice::~ZImeDevice() {
    // SDL matches the callback together with its argument, so both must be the same as when the
    // watch was added. Without this SDL would call into a destroyed device.
    if (watching)
        SDL_DelEventWatch(&ZImeDevice::Watch, this);
}

ZInputDevice* ZImeDevice::Create(const char* kind, ZWindowHandle w) {
    return new ZImeDevice(w, true);
}

void ZImeDevice::ReadLayout() {
    // SDL composes at the caret of the game's own text field and draws no window of its own.
    imeProperty = ZIme::PropAtCaret;
    keyboardLayout = 0;
}

bool ZImeDevice::CompositionCapable() const {
    return (imeProperty & ZIme::PropAtCaret) && !(imeProperty & ZIme::PropSpecialUi);
}

// Empties the ring and makes sure SDL sends text events at all; a composition under way is left as
// it is.
void ZImeDevice::Reset() {
    enabled = 1;
    queueWrite = queueRead = 0;
    if (!SDL_IsTextInputActive())
        SDL_StartTextInput();
}

// The two cursors count upwards and are masked on access, which requires QueueSize to be a power
// of two. Their difference is the number of bytes waiting, and n must not exceed QueueSize.
void ZImeDevice::QueueBytes(const char* bytes, int32_t n) {
    // When the queue is full the oldest whole characters make room.
    while (queueWrite - queueRead + n > QueueSize) {
        uint8_t lead = queue[queueRead & (QueueSize - 1)];
        // A byte from 0x80 up leads a two-byte character, so both bytes go together; dropping one
        // would shift every later pair.
        queueRead += (lead >= 0x80 && queueWrite - queueRead >= 2) ? 2 : 1;
    }
    for (int32_t i = 0; i < n; ++i)
        queue[(queueWrite++) & (QueueSize - 1)] = static_cast<uint8_t>(bytes[i]);
    if (queueRead == queueWrite)
        queueRead = queueWrite = 0;
}

// Takes at most one two-byte character; an empty result queues nothing.
void ZImeDevice::PushResult(const char* result) {
    if (!result)
        return;
    int32_t n = 0;
    while (n < 2 && result[n])
        ++n;
    QueueBytes(result, n);
}

void ZImeDevice::SetComposition(const char* textIn, const uint8_t* attributes) {
    if (!textIn)
        return;
    size_t length = std::strlen(textIn);
    // Only one character of up to two bytes is kept; for longer text the previous composition
    // stays.
    if (length > 2)
        return;
    std::memcpy(composition, textIn, length);
    composition[length] = 0;
}

// Index -1 gives 1, -2 looks at the character being composed without removing it, and other values
// take the next character from the ring, or give 0 when it is empty.
int32_t ZImeDevice::Query(int32_t kind, int32_t index) {
    if (kind != 3)
        return 0;
    if (index == -1)
        return 1;
    if (index == -2) {
        // The lead byte sits in the low half: bytes B0 A1 give 0xA1B0. Characters from the ring
        // are packed the same way.
        return static_cast<uint8_t>(composition[0]) |
               (composition[0] ? static_cast<uint8_t>(composition[1]) << 8 : 0);
    }
    if (queueRead == queueWrite)
        return 0;
    int32_t value = queue[(queueRead++) & (QueueSize - 1)];
    if (value >= 0x80 && queueRead != queueWrite)
        value |= queue[(queueRead++) & (QueueSize - 1)] << 8;
    // Starting again from 0 whenever the ring is empty keeps the cursors small.
    if (queueRead == queueWrite)
        queueRead = queueWrite = 0;
    return value;
}

int32_t ZImeDevice::OnMessage(uint32_t message, uint32_t wParam, int32_t lParam) {
    if (!enabled)
        return 0;
    switch (message) {
        case ZMsg::InputLangChange:
            // The composition window always stands at the caret here, so no candidate window
            // needs to be put back to its default place.
            ReadLayout();
            return 0;
        case ZMsg::Char:
            // Takes 8, 13, 27 and the codes 32 to 122; other codes are ignored. Two-byte
            // characters enter the ring as composition results instead.
            if (wParam == 8 || wParam == 13 || wParam == 27 || (wParam >= 32 && wParam <= 122)) {
                char byte = static_cast<char>(wParam);
                QueueBytes(&byte, 1);
            }
            return 0;
        case ZMsg::ImeStartComposition:
            if (CompositionCapable()) {
                compositionLength = 0;
                compositionFlags |= 1;
            }
            return 1;
        case ZMsg::ImeEndComposition:
            if (CompositionCapable()) {
                compositionLength = 0;
                compositionFlags &= ~1u;
                composition[0] = 0;
            }
            return 1;
        case ZMsg::ImeComposition:
            if (CompositionCapable() && inputContext) {
                // A finished result comes first: when both flags are set, the composition text is
                // not read.
                if (lParam & ZIme::ResultStr) {
                    PushResult(inputContext->result);
                } else if (lParam & ZIme::CompStr) {
                    const uint8_t* attributes =
                        (lParam & ZIme::CompAttr) ? inputContext->attributes : nullptr;
                    SetComposition(inputContext->composition, attributes);
                    compositionLength =
                        static_cast<int32_t>(std::strlen(inputContext->composition));
                }
            }
            return 1;
        case ZMsg::ImeSetContext:
            return 0;
        case ZMsg::ImeNotify:
            return wParam == ZIme::NotifyChangeCandidate || wParam == ZIme::NotifyCloseCandidate ||
                           wParam == ZIme::NotifyOpenCandidate ||
                           wParam == ZIme::NotifySetOpenStatus
                       ? 1
                       : 0;
        case ZMsg::ImeControl:
        case ZMsg::ImeCompositionFull:
            return 1;
        default:
            return 0;
    }
}

int SDLCALL ZImeDevice::Watch(void* self, SDL_Event* event) {
    static_cast<ZImeDevice*>(self)->HandleEvent(*event);
    // SDL ignores the result of an event watch, so the event still reaches the normal queue.
    return 0;
}

// The context is filled before a message is sent, because OnMessage reads from it. Text that
// converts to nothing ends a running composition.
void ZImeDevice::TextEditing(const char* utf8) {
    size_t n = text.Convert(utf8, context.composition, sizeof context.composition);
    std::memset(context.attributes, 0, sizeof context.attributes);
    if (n > 0) {
        // The start message has to come first, since it sets the composition length back to 0.
        if (!Composing())
            OnMessage(ZMsg::ImeStartComposition, 0, 0);
        OnMessage(ZMsg::ImeComposition, 0, ZIme::CompStr | ZIme::CompAttr);
    } else if (Composing()) {
        OnMessage(ZMsg::ImeEndComposition, 0, 0);
    }
}

void ZImeDevice::TextInput(const char* utf8) {
    // One event may carry several characters, and a result holds one two-byte character, so
    // each goes in on its own. Plain characters are not taken here: they reach the device as
    // the window's character messages, like the control keys that type 8, 13 and 27.
    size_t available = std::strlen(utf8);
    while (available > 0) {
        size_t length = text.CharLength(utf8, available);
        char bytes[2];
        if (text.ConvertChar(utf8, length, bytes, sizeof bytes) == 2) {
            context.result[0] = bytes[0];
            context.result[1] = bytes[1];
            context.result[2] = 0;
            OnMessage(ZMsg::ImeComposition, 0, ZIme::ResultStr);
        }
        utf8 += length;
        available -= length;
    }
}

void ZImeDevice::HandleEvent(const SDL_Event& e) {
    if (!enabled)
        return;
    switch (e.type) {
        case SDL_TEXTEDITING:
            TextEditing(e.edit.text);
            break;
        case SDL_TEXTINPUT:
            TextInput(e.text.text);
            break;
        case SDL_KEYMAPCHANGED:
            // Sent through OnMessage, so a keymap change takes the same path as a layout message
            // from the window.
            OnMessage(ZMsg::InputLangChange, 0, 0);
            break;
        default:
            break;
    }
}
