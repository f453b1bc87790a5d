#pragma once

#include <cstdint>

#include <SDL.h>

// One buffered input record: what changed (a scan code or a mouse offset), the new value, when
// it happened on the application's clock and a running sequence number.
struct ZInputRecord {
    uint32_t offset;
    uint32_t data;
    uint32_t timeStamp;
    uint32_t sequence;
};

// Offsets of the mouse's records.
namespace ZMouseOffset {
constexpr uint32_t X = 0;
constexpr uint32_t Y = 4;
constexpr uint32_t Wheel = 8;
constexpr uint32_t Button0 = 12; // buttons 0-3 follow one apart
} // namespace ZMouseOffset

// The system side of a keyboard or mouse: an SDL event watch that turns the window's events into
// buffered records between two polls, and the focus-bound acquisition of the device. SDL is one
// shared library for the game and the plug-in, so a watch added here sees every event the
// program pumps or pushes. Records are only taken while the device is acquired, which needs the
// bound window to have the input focus; losing the focus loses the acquisition and reports lost
// input once.
class ZInputSource {
  public:
    enum class Kind : uint8_t { Keyboard, Mouse };
    enum Status : int32_t { Ok = 0, BufferOverflow = 1, InputLost = -1, NotAcquired = -2 };
    static constexpr int32_t MaxBuffer = 64;

    // bufferSize: records kept between polls (1 to MaxBuffer). Null without a window.
    static ZInputSource* Open(Kind kind, SDL_Window* window, int32_t bufferSize);
    ~ZInputSource();

    ZInputSource(const ZInputSource&) = delete;
    ZInputSource& operator=(const ZInputSource&) = delete;

    // 0 when the device is (now) acquired; the mouse then reads relative motion.
    int32_t Acquire();
    void Unacquire();
    // Takes up to *count records into out and stores how many were taken.
    Status GetDeviceData(ZInputRecord* out, int32_t* count);

    // Reads what the window system has queued for the program, the way a poll reads the
    // device's own buffer. Records arrive stamped with the moment they were pumped, the first
    // the program knows of them. A poll that runs on its step's time (at most kOnTimeMs after
    // it) stamps them no later than stepTime: the loop waited for the step until then, and
    // holding every key pressed meanwhile over to the next step would delay it for nothing. A
    // late poll, one of a catch-up burst after a slow update, keeps the pumped stamps: its
    // step's time lies before the program could have known of those keys, so they wait for
    // the first step scheduled after they came in.
    void Fetch(uint32_t stepTime);
    static constexpr uint32_t kOnTimeMs = 8;
    // The function Fetch pumps with (SDL_PumpEvents); a measurement can put its own in front.
    static void SetPump(void (*pump)());

    // What the event watch does with one event; reachable directly for tests.
    void HandleEvent(const SDL_Event& event);

    // An SDL event time stamp (SDL ticks) on the application's clock.
    static uint32_t ToAppTime(uint32_t sdlTicks);

  private:
    ZInputSource(Kind kind, SDL_Window* window, int32_t bufferSize);
    static int SDLCALL Watch(void* self, SDL_Event* event);
    void Push(uint32_t offset, uint32_t data, uint32_t sdlTicks);
    void AddMotion(uint32_t offset, int32_t delta, uint32_t sdlTicks);

    Kind kind;
    SDL_Window* window;
    uint32_t windowId;
    int32_t capacity;
    // Events may be pushed from any thread that calls SDL_PushEvent.
    SDL_SpinLock lock = 0;
    ZInputRecord buffer[MaxBuffer] = {};
    int32_t first = 0;
    int32_t count = 0;
    uint32_t sequence = 0;
    bool overflowed = false;
    bool focused = false;
    bool acquired = false;
    bool lost = false;
    bool relative = false;
    bool capping = false;
    uint32_t capTime = 0;
};
