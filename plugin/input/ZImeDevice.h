#pragma once

#include <cstdint>

#include <SDL.h>

#include "devices/ZInputDevice.h"
#include "platform/ZCodePage.h"

// Codes of the input-method messages' parameters, with the window system's numbers.
namespace ZIme {
constexpr int32_t CompStr = 0x0008;   // lParam of ImeComposition: a composition string is there
constexpr int32_t CompAttr = 0x0010;  // ... with its attribute bytes
constexpr int32_t ResultStr = 0x0800; // ... a finished result string is there
constexpr uint32_t NotifyChangeCandidate = 0x0003;
constexpr uint32_t NotifyCloseCandidate = 0x0004;
constexpr uint32_t NotifyOpenCandidate = 0x0005;
constexpr uint32_t NotifySetOpenStatus = 0x0008;
constexpr uint32_t PropAtCaret = 0x10000;
constexpr uint32_t PropSpecialUi = 0x20000;
} // namespace ZIme

// What the input method holds for the window: the text being composed and the last result.
struct ZImeContext {
    char composition[64];
    uint8_t attributes[64];
    char result[8];
};

// The input-method device: window messages about typed characters and Korean composition become
// a queue of CP949 characters. Plain characters come as the window's character messages; what
// the input method composes comes as SDL text editing and text input events, seen through an
// event watch, converted to CP949 and delivered to the device as composition messages.
class ZImeDevice : public ZInputDevice, public ZMessageHook {
  public:
    static constexpr int32_t QueueSize = 1024;

    // The prototype in the plug-in's list watches nothing; Create makes working devices.
    ZImeDevice();
    ~ZImeDevice() override;

    const char* GetName() override { return "Ime"; }
    ZMessageHook* GetMessageHook() override { return this; }
    void Reset() override;
    int32_t Query(int32_t kind, int32_t index) override;
    ZInputDevice* Create(const char* kind, ZWindowHandle window) override;
    void PushResult(const char* text) override;
    void SetComposition(const char* text, const uint8_t* attributes) override;
    int32_t OnMessage(uint32_t message, uint32_t wParam, int32_t lParam) override;

    // What the event watch does with one event; reachable directly for tests.
    void HandleEvent(const SDL_Event& event);
    bool Enabled() const { return enabled != 0; }
    bool Composing() const { return (compositionFlags & 1) != 0; }

  private:
    ZImeDevice(ZWindowHandle window, bool watch);
    static int SDLCALL Watch(void* self, SDL_Event* event);
    void ReadLayout();
    bool CompositionCapable() const;
    void QueueBytes(const char* bytes, int32_t n);
    void TextInput(const char* utf8);
    void TextEditing(const char* utf8);

    uint32_t imeProperty = 0;
    uintptr_t keyboardLayout = 0;
    uint32_t compositionFlags = 0;
    int32_t compositionLength = 0;
    uint8_t enabled = 0;
    ZWindowHandle window = nullptr;
    ZImeContext* inputContext = nullptr;
    char composition[3] = {};
    uint8_t queue[QueueSize] = {};
    int32_t queueWrite = 0;
    int32_t queueRead = 0;

    bool watching = false;
    ZImeContext context = {};
    ZCodePage text{ZCodePage::Direction::Utf8ToCp949};
};
