/*
 * Turns SDL events into messages in the style of the Windows message loop. ZTranslateEvent wraps
 * the caller's array in a Writer and hands window, key and text events to their own helpers, while
 * mouse events are built in place. One event may yield no message, one or several, stored in the
 * order they were put. Nothing is kept between calls, but modifiers and buttons of mouse messages
 * are partly read live from SDL, so a late call sees the state of that moment.
 */
#include "platform/ZEventTranslate.h"

#include <SDL.h>

#include "platform/ZMessages.h"
#include "platform/ZSdlWindow.h"

namespace {

// Virtual-key codes the engine's key tables use.
namespace Vk {
// Function keys and keypad digits form unbroken runs, so only F1 and Numpad0 are named and
// ZVirtualKeyOf counts up from them.
constexpr uint32_t Back = 0x08, Tab = 0x09, Return = 0x0D, Shift = 0x10, Control = 0x11,
                   Menu = 0x12, Pause = 0x13, Capital = 0x14, Hangul = 0x15, Hanja = 0x19,
                   Escape = 0x1B, Space = 0x20, Prior = 0x21, Next = 0x22, End = 0x23, Home = 0x24,
                   Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28, Snapshot = 0x2C,
                   Insert = 0x2D, Delete = 0x2E, Numpad0 = 0x60, Multiply = 0x6A, Add = 0x6B,
                   Subtract = 0x6D, Decimal = 0x6E, Divide = 0x6F, F1 = 0x70, NumLock = 0x90,
                   Scroll = 0x91;
} // namespace Vk

// Button and modifier flags carried in wParam of the mouse messages.
constexpr uint32_t MkLButton = 0x01, MkRButton = 0x02, MkShift = 0x04, MkControl = 0x08,
                   MkMButton = 0x10;

// Bits of lParam of the key messages.
constexpr uint32_t KeyRepeatOne = 1u, KeyWasDown = 1u << 30, KeyReleased = 1u << 31,
                   KeyContext = 1u << 29;

// Asks SDL for the current modifiers because mouse events carry none. The KMOD masks cover the
// left and right keys alike.
uint32_t ModifierFlags() {
    SDL_Keymod mod = SDL_GetModState();
    uint32_t flags = 0;
    if (mod & KMOD_SHIFT)
        flags |= MkShift;
    if (mod & KMOD_CTRL)
        flags |= MkControl;
    return flags;
}

uint32_t ButtonFlags(uint32_t sdlState) {
    uint32_t flags = 0;
    if (sdlState & SDL_BUTTON_LMASK)
        flags |= MkLButton;
    if (sdlState & SDL_BUTTON_RMASK)
        flags |= MkRButton;
    if (sdlState & SDL_BUTTON_MMASK)
        flags |= MkMButton;
    return flags;
}

uint32_t ButtonFlag(uint8_t button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return MkLButton;
        case SDL_BUTTON_RIGHT:
            return MkRButton;
        case SDL_BUTTON_MIDDLE:
            return MkMButton;
        default:
            return 0;
    }
}

// Minimized is tested first, so it wins if SDL reports both flags. A null window counts as
// restored.
uint32_t SizeKindOf(ZWindowHandle window) {
    uint32_t flags = window ? SDL_GetWindowFlags(ZSdlWindow(window)) : 0;
    if (flags & SDL_WINDOW_MINIMIZED)
        return ZMsg::SizeMinimized;
    if (flags & SDL_WINDOW_MAXIMIZED)
        return ZMsg::SizeMaximized;
    return ZMsg::SizeRestored;
}

int32_t PackedClientSize(ZWindowHandle window) {
    int w = 0, h = 0;
    if (window)
        SDL_GetWindowSize(ZSdlWindow(window), &w, &h);
    return ZMsg::PackXY(w, h);
}

// Keys whose press also yields a character (what the key translation of the original window
// system does for them); other characters come from text input.
uint32_t ControlCharOf(uint32_t vk) {
    switch (vk) {
        case Vk::Back:
            return 0x08;
        case Vk::Tab:
            return 0x09;
        case Vk::Return:
            return 0x0D;
        case Vk::Escape:
            return 0x1B;
        default:
            return 0;
    }
}

// Appends to the caller's array and stamps each message with the window. Messages beyond capacity
// are dropped silently, so count is both the number written and the next free slot.
struct Writer {
    ZMessage* out;
    int32_t capacity;
    ZWindowHandle window;
    int32_t count = 0;

    void Put(uint32_t message, uint32_t wParam, int32_t lParam) {
        if (count < capacity)
            out[count++] = ZMessage{window, message, wParam, lParam};
    }
};

void TranslateWindowEvent(const SDL_WindowEvent& e, Writer& w) {
    switch (e.event) {
        case SDL_WINDOWEVENT_EXPOSED:
            w.Put(ZMsg::Paint, 0, 0);
            break;
        case SDL_WINDOWEVENT_MOVED:
            w.Put(ZMsg::Move, 0, ZMsg::PackXY(e.data1, e.data2));
            break;
        // SDL_WINDOWEVENT_RESIZED is left to the default case: SDL sends SIZE_CHANGED before it,
        // and handling both would report one change twice.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            w.Put(ZMsg::Size, SizeKindOf(w.window), ZMsg::PackXY(e.data1, e.data2));
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            w.Put(ZMsg::Size, ZMsg::SizeMinimized, 0);
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            // This event brings no size of its own, so it is read from the window.
            w.Put(ZMsg::Size, ZMsg::SizeMaximized, PackedClientSize(w.window));
            break;
        case SDL_WINDOWEVENT_RESTORED:
            w.Put(ZMsg::Size, ZMsg::SizeRestored, PackedClientSize(w.window));
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            w.Put(ZMsg::ActivateApp, 1, 0);
            w.Put(ZMsg::SetFocus, 0, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            w.Put(ZMsg::KillFocus, 0, 0);
            w.Put(ZMsg::ActivateApp, 0, 0);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            w.Put(ZMsg::Close, 0, 0);
            break;
        default:
            break;
    }
}

// Builds the lParam bits by hand: a first press gives 0x00000001, an auto-repeat 0x40000001, a
// release 0xC0000001, and Alt adds 0x20000000. Alt+F4 pressed thus becomes SysKeyDown with code
// 0x73 and 0x20000001. Keys without a code produce nothing.
void TranslateKey(const SDL_KeyboardEvent& e, Writer& w) {
    uint32_t vk = ZVirtualKeyOf(e.keysym.sym);
    if (vk == 0)
        return;
    bool down = e.type == SDL_KEYDOWN;
    // Alt comes from the event itself, so it is the state at the key press and not at the time of
    // this call.
    bool alt = (e.keysym.mod & KMOD_ALT) != 0;
    // Alt combinations and F10 are system keys, as the engine's message tables expect.
    bool system = alt || vk == Vk::F1 + 9;
    uint32_t bits = KeyRepeatOne;
    if (alt)
        bits |= KeyContext;
    if (!down)
        bits |= KeyWasDown | KeyReleased;
    else if (e.repeat)
        bits |= KeyWasDown;
    uint32_t message = down ? (system ? ZMsg::SysKeyDown : ZMsg::KeyDown)
                            : (system ? ZMsg::SysKeyUp : ZMsg::KeyUp);
    w.Put(message, vk, static_cast<int32_t>(bits));
    // Backspace, Tab, Enter and Escape are not delivered as text input, so their character is
    // added here right after the key-down. Repeats get one as well; releases and system keys do
    // not.
    if (down && !system) {
        if (uint32_t c = ControlCharOf(vk))
            w.Put(ZMsg::Char, c, static_cast<int32_t>(bits));
    }
}

void TranslateText(const SDL_TextInputEvent& e, Writer& w) {
    // Plain ASCII only: composed Korean text is the input-method device's business.
    for (const char* p = e.text; *p && p < e.text + sizeof e.text; ++p) {
        // The text is UTF-8, where each byte of a longer character is 0x80 or above, so such a
        // character drops out whole. Control codes below 0x20 are left to ControlCharOf, which
        // avoids sending them twice. The lParam of 1 is a repeat count of one.
        auto c = static_cast<unsigned char>(*p);
        if (c < 0x80 && c >= 0x20)
            w.Put(ZMsg::Char, c, 1);
    }
}

} // namespace

// The ranges rest on SDL giving letters, digits, F1 to F12 and keypad 1 to 9 consecutive codes.
// Letters arrive in lower case and leave in upper: 'g' is 'a' + 6, so it gives 'A' + 6, 0x47.
uint32_t ZVirtualKeyOf(int32_t key) {
    if (key >= SDLK_a && key <= SDLK_z)
        return 'A' + static_cast<uint32_t>(key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return '0' + static_cast<uint32_t>(key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return Vk::F1 + static_cast<uint32_t>(key - SDLK_F1);
    // SDL places keypad 0 after 9, so it has its own case below. Keypad 5 gives 0x60 + 1 + 4 =
    // 0x65.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return Vk::Numpad0 + 1 + static_cast<uint32_t>(key - SDLK_KP_1);
    switch (key) {
        case SDLK_BACKSPACE:
            return Vk::Back;
        case SDLK_TAB:
            return Vk::Tab;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Vk::Return;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return Vk::Shift;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return Vk::Control;
        case SDLK_LALT:
        case SDLK_RALT:
            return Vk::Menu;
        case SDLK_PAUSE:
            return Vk::Pause;
        case SDLK_CAPSLOCK:
            return Vk::Capital;
        // SDL has no key name for the two language keys, so their codes are built from the
        // scancodes.
        case SDL_SCANCODE_TO_KEYCODE(SDL_SCANCODE_LANG1):
            return Vk::Hangul;
        case SDL_SCANCODE_TO_KEYCODE(SDL_SCANCODE_LANG2):
            return Vk::Hanja;
        case SDLK_ESCAPE:
            return Vk::Escape;
        case SDLK_SPACE:
            return Vk::Space;
        case SDLK_PAGEUP:
            return Vk::Prior;
        case SDLK_PAGEDOWN:
            return Vk::Next;
        case SDLK_END:
            return Vk::End;
        case SDLK_HOME:
            return Vk::Home;
        case SDLK_LEFT:
            return Vk::Left;
        case SDLK_UP:
            return Vk::Up;
        case SDLK_RIGHT:
            return Vk::Right;
        case SDLK_DOWN:
            return Vk::Down;
        case SDLK_PRINTSCREEN:
            return Vk::Snapshot;
        case SDLK_INSERT:
            return Vk::Insert;
        case SDLK_DELETE:
            return Vk::Delete;
        case SDLK_KP_0:
            return Vk::Numpad0;
        case SDLK_KP_MULTIPLY:
            return Vk::Multiply;
        case SDLK_KP_PLUS:
            return Vk::Add;
        case SDLK_KP_MINUS:
            return Vk::Subtract;
        case SDLK_KP_PERIOD:
            return Vk::Decimal;
        case SDLK_KP_DIVIDE:
            return Vk::Divide;
        case SDLK_NUMLOCKCLEAR:
            return Vk::NumLock;
        case SDLK_SCROLLLOCK:
            return Vk::Scroll;
        // Punctuation takes the Windows OEM key codes of a US layout. The unshifted character
        // identifies the key, so on such a layout ';' and ':' both arrive as 0xBA.
        case SDLK_SEMICOLON:
            return 0xBA;
        case SDLK_EQUALS:
            return 0xBB;
        case SDLK_COMMA:
            return 0xBC;
        case SDLK_MINUS:
            return 0xBD;
        case SDLK_PERIOD:
            return 0xBE;
        case SDLK_SLASH:
            return 0xBF;
        case SDLK_BACKQUOTE:
            return 0xC0;
        case SDLK_LEFTBRACKET:
            return 0xDB;
        case SDLK_BACKSLASH:
            return 0xDC;
        case SDLK_RIGHTBRACKET:
            return 0xDD;
        case SDLK_QUOTE:
            return 0xDE;
        default:
            return 0;
    }
}

int32_t ZTranslateEvent(const SDL_Event& event, ZWindowHandle window, ZMessage* out,
                        int32_t capacity) {
    Writer w{out, capacity, window};
    switch (event.type) {
        case SDL_WINDOWEVENT:
            TranslateWindowEvent(event.window, w);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            TranslateKey(event.key, w);
            break;
        case SDL_TEXTINPUT:
            TranslateText(event.text, w);
            break;
        case SDL_MOUSEMOTION:
            w.Put(ZMsg::MouseMove, ButtonFlags(event.motion.state) | ModifierFlags(),
                  ZMsg::PackXY(event.motion.x, event.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const SDL_MouseButtonEvent& b = event.button;
            bool down = event.type == SDL_MOUSEBUTTONDOWN;
            uint32_t message = 0;
            switch (b.button) {
                case SDL_BUTTON_LEFT:
                    message = down ? ZMsg::LButtonDown : ZMsg::LButtonUp;
                    break;
                case SDL_BUTTON_RIGHT:
                    message = down ? ZMsg::RButtonDown : ZMsg::RButtonUp;
                    break;
                case SDL_BUTTON_MIDDLE:
                    message = down ? ZMsg::MButtonDown : ZMsg::MButtonUp;
                    break;
                default:
                    break;
            }
            // Extra buttons leave message at 0 and are not reported.
            if (message) {
                // wParam tells the buttons held after the change.
                uint32_t held = ButtonFlags(SDL_GetMouseState(nullptr, nullptr));
                // SDL's live state may not match this event if later ones are already queued, so
                // the changed button is forced in or out. Pressing left while right is held gives
                // 0x03; releasing it gives 0x02.
                held = down ? (held | ButtonFlag(b.button)) : (held & ~ButtonFlag(b.button));
                w.Put(message, held | ModifierFlags(), ZMsg::PackXY(b.x, b.y));
            }
            break;
        }
        case SDL_MOUSEWHEEL: {
            int32_t y = event.wheel.y;
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                y = -y;
            if (y != 0) {
                // One notch is 120, stored as a signed 16-bit value in the upper half of wParam: y
                // = -1 gives 0xFF88, thus 0xFF880000 before the modifiers are added.
                auto delta = static_cast<uint32_t>(static_cast<uint16_t>(y * 120));
                w.Put(ZMsg::MouseWheel, (delta << 16) | ModifierFlags(),
                      ZMsg::PackXY(event.wheel.mouseX, event.wheel.mouseY));
            }
            break;
        }
        default:
            break;
    }
    return w.count;
}
