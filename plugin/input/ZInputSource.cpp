#include "plugin/input/ZInputSource.h"

#include <climits>

#include "platform/ZClock.h"
#include "plugin/input/ZKeyTables.h"

namespace {

class SpinGuard {
  public:
    explicit SpinGuard(SDL_SpinLock& l) : lock(l) { SDL_AtomicLock(&lock); }
    ~SpinGuard() { SDL_AtomicUnlock(&lock); }

  private:
    SDL_SpinLock& lock;
};

void (*g_pump)() = &SDL_PumpEvents;

} // namespace

void ZInputSource::SetPump(void (*pump)()) {
    g_pump = pump ? pump : &SDL_PumpEvents;
}

void ZInputSource::Fetch(uint32_t stepTime) {
    {
        SpinGuard guard(lock);
        capping = true;
        capTime = stepTime;
    }
    g_pump();
    SpinGuard guard(lock);
    capping = false;
}

ZInputSource* ZInputSource::Open(Kind kind, SDL_Window* window, int32_t bufferSize) {
    if (!window || bufferSize < 1 || bufferSize > MaxBuffer)
        return nullptr;
    auto* source = new ZInputSource(kind, window, bufferSize);
    SDL_AddEventWatch(&ZInputSource::Watch, source);
    return source;
}

ZInputSource::ZInputSource(Kind k, SDL_Window* w, int32_t bufferSize)
    : kind(k), window(w), windowId(SDL_GetWindowID(w)), capacity(bufferSize) {
    focused = (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

ZInputSource::~ZInputSource() {
    SDL_DelEventWatch(&ZInputSource::Watch, this);
    Unacquire();
}

int32_t ZInputSource::Acquire() {
    bool nowAcquired;
    {
        SpinGuard guard(lock);
        // A loss not yet reported stays pending, so that the next read still says so.
        if (focused && !acquired)
            acquired = true;
        nowAcquired = acquired;
    }
    if (kind == Kind::Mouse && nowAcquired != relative) {
        // Relative motion keeps the pointer in the window so that looking around never stops
        // at the screen's edge; a display that cannot do it still reports motion.
        SDL_SetRelativeMouseMode(nowAcquired ? SDL_TRUE : SDL_FALSE);
        relative = nowAcquired;
    }
    return nowAcquired ? 0 : 1;
}

void ZInputSource::Unacquire() {
    {
        SpinGuard guard(lock);
        acquired = false;
        count = 0;
        overflowed = false;
    }
    if (relative) {
        SDL_SetRelativeMouseMode(SDL_FALSE);
        relative = false;
    }
}

ZInputSource::Status ZInputSource::GetDeviceData(ZInputRecord* out, int32_t* wanted) {
    SpinGuard guard(lock);
    if (lost) {
        lost = false;
        *wanted = 0;
        return InputLost;
    }
    if (!acquired) {
        *wanted = 0;
        return NotAcquired;
    }
    int32_t n = *wanted < count ? *wanted : count;
    for (int32_t i = 0; i < n; ++i)
        out[i] = buffer[(first + i) % capacity];
    first = (first + n) % capacity;
    count -= n;
    *wanted = n;
    if (overflowed) {
        overflowed = false;
        return BufferOverflow;
    }
    return Ok;
}

uint32_t ZInputSource::ToAppTime(uint32_t sdlTicks) {
    // Both clocks count milliseconds from different starts; the offset between them is taken
    // now, at event time, so that slow drift between the two never builds up. Unsigned
    // arithmetic keeps the result right across the wrap of either clock.
    return sdlTicks + (ZTimeGetTime() - SDL_GetTicks());
}

int SDLCALL ZInputSource::Watch(void* self, SDL_Event* event) {
    static_cast<ZInputSource*>(self)->HandleEvent(*event);
    return 0;
}

void ZInputSource::Push(uint32_t offset, uint32_t data, uint32_t sdlTicks) {
    if (count == capacity) {
        // A full buffer keeps the newest records: they decide the state the game sees last.
        first = (first + 1) % capacity;
        --count;
        overflowed = true;
    }
    uint32_t stamp = ToAppTime(sdlTicks);
    // A capped record may carry an earlier stamp than one ahead of it that waits for a later
    // step; records are applied in order, so it simply waits behind that one. The difference
    // is signed so that it holds across the clock's wrap.
    const int32_t late = static_cast<int32_t>(stamp - capTime);
    if (capping && late > 0 && late <= static_cast<int32_t>(kOnTimeMs))
        stamp = capTime;
    buffer[(first + count) % capacity] = {offset, data, stamp, sequence++};
    ++count;
}

void ZInputSource::AddMotion(uint32_t offset, int32_t delta, uint32_t sdlTicks) {
    if (delta == 0)
        return;
    // Only sums of motion are ever read, so motion since the last button record is merged into
    // one record per axis; fast pointers then never crowd buttons out of the buffer.
    for (int32_t i = count - 1; i >= 0; --i) {
        ZInputRecord& r = buffer[(first + i) % capacity];
        if (r.offset >= ZMouseOffset::Button0)
            break;
        if (r.offset == offset) {
            r.data += static_cast<uint32_t>(delta); // wraps like the sum it stands for
            return;
        }
    }
    Push(offset, static_cast<uint32_t>(delta), sdlTicks);
}

void ZInputSource::HandleEvent(const SDL_Event& e) {
    SpinGuard guard(lock);
    if (e.type == SDL_WINDOWEVENT && e.window.windowID == windowId) {
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            focused = true;
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            focused = false;
            if (acquired) {
                acquired = false;
                lost = true;
                count = 0;
                overflowed = false;
            }
        }
        return;
    }
    if (!acquired)
        return;
    if (kind == Kind::Keyboard) {
        if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP)
            return;
        // Held keys repeat in SDL; the game wants one press and one release per stroke.
        if (e.key.repeat)
            return;
        uint8_t scan = ZKeys::ScanFromSdl(e.key.keysym.scancode);
        if (scan == 0)
            return;
        Push(scan, e.type == SDL_KEYDOWN ? 0x80u : 0u, e.key.timestamp);
        return;
    }
    switch (e.type) {
        case SDL_MOUSEMOTION:
            AddMotion(ZMouseOffset::X, e.motion.xrel, e.motion.timestamp);
            AddMotion(ZMouseOffset::Y, e.motion.yrel, e.motion.timestamp);
            break;
        case SDL_MOUSEWHEEL: {
            int64_t notches = e.wheel.y;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                notches = -notches;
            // 120 units a notch, as wheel movement is counted.
            int64_t units = notches * 120;
            units = units > INT32_MAX ? INT32_MAX : units < INT32_MIN ? INT32_MIN : units;
            AddMotion(ZMouseOffset::Wheel, static_cast<int32_t>(units), e.wheel.timestamp);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int32_t button = -1;
            switch (e.button.button) {
                case SDL_BUTTON_LEFT:
                    button = 0;
                    break;
                case SDL_BUTTON_RIGHT:
                    button = 1;
                    break;
                case SDL_BUTTON_MIDDLE:
                    button = 2;
                    break;
                case SDL_BUTTON_X1:
                    button = 3;
                    break;
                default:
                    break;
            }
            if (button >= 0)
                Push(ZMouseOffset::Button0 + static_cast<uint32_t>(button),
                     e.type == SDL_MOUSEBUTTONDOWN ? 0x80u : 0u, e.button.timestamp);
            break;
        }
        default:
            break;
    }
}
