/*
 * Makes keyboard and mouse devices on top of SDL's event subsystem. The subsystem is started by
 * the first valid request and given back when the descriptor is destroyed.
 */
#include "plugin/input/ZDirectInputDescriptor.h"

#include <SDL.h>

#include "foundation/ZText.h"
#include "platform/ZSdlWindow.h"
#include "plugin/input/ZKeyboardDevice.h"
#include "plugin/input/ZMouseDevice.h"

namespace {
// Records a device keeps between two polls.
constexpr int32_t kKeyboardBuffer = 64;
constexpr int32_t kMouseBuffer = 16;
} // namespace

ZDirectInputDescriptor::~ZDirectInputDescriptor() {
    if (eventsStarted)
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

ZInputDevice* ZDirectInputDescriptor::Create(const char* kind, ZWindowHandle window) {
    if (!kind)
        return nullptr;
    // The kind is checked before anything is started, so an unknown name leaves SDL untouched.
    bool keyboard = ZEqualsNoCase(kind, "keyboard");
    if (!keyboard && !ZEqualsNoCase(kind, "mouse"))
        return nullptr;
    // One reference serves all devices; after a failure the next Create tries again.
    if (!eventsStarted)
        eventsStarted = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
    // A device whose set-up failed still exists and reports nothing.
    ZInputSource* source = nullptr;
    // The source stays null without events, and the device is built around that null.
    if (eventsStarted) {
        source =
            ZInputSource::Open(keyboard ? ZInputSource::Kind::Keyboard : ZInputSource::Kind::Mouse,
                               ZSdlWindow(window), keyboard ? kKeyboardBuffer : kMouseBuffer);
    }
    if (keyboard)
        return new ZKeyboardDevice(source);
    return new ZMouseDevice(source);
}
