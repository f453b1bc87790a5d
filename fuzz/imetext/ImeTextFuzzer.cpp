// Text from the window system's input method, as arbitrary bytes, through the IME device: the
// queue must only ever hold plain characters and whole two-byte CP949 characters.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <SDL.h>

#include "platform/ZMessages.h"
#include "plugin/input/ZImeDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZImeDevice prototype;
    ZInputDevice* made = prototype.Create("", nullptr);
    auto* ime = static_cast<ZImeDevice*>(made);
    ime->Reset();
    // Each piece: one selector byte, then up to 31 bytes of text.
    while (size > 0) {
        uint8_t selector = data[0];
        size_t length = size - 1 < 31 ? size - 1 : 31;
        length = length < static_cast<size_t>(selector >> 3) ? length : selector >> 3;
        SDL_Event e{};
        switch (selector & 3) {
            case 0:
                e.type = SDL_TEXTEDITING;
                std::memcpy(e.edit.text, data + 1, length);
                ime->HandleEvent(e);
                break;
            case 1:
                e.type = SDL_TEXTINPUT;
                std::memcpy(e.text.text, data + 1, length);
                ime->HandleEvent(e);
                break;
            case 2:
                ime->OnMessage(ZMsg::Char, length ? data[1] : 0, 1);
                break;
            default:
                ime->Query(3, 0);
                break;
        }
        data += 1 + length;
        size -= 1 + length;
    }
    for (int32_t v; (v = ime->Query(3, 0)) != 0;) {
        if (v >= 0x80 && ((v & 0xFF) < 0x81 || (v >> 8) == 0))
            __builtin_trap();
    }
    int32_t composing = ime->Query(3, -2);
    if ((composing & 0xFF) >= 0x80 && (composing >> 8) == 0)
        __builtin_trap();
    delete made;
    return 0;
}
