/*
 * Merges posted messages and translated display events into one first-in, first-out ring. SDL
 * events are fetched only when nothing is waiting, pass through TakeEvent, and may become several
 * messages or none. The quit message is a flag beside the ring, not an entry in it, so it can
 * neither overtake other messages nor be refused by a full ring. The state is one unlocked global,
 * so these functions belong on a single thread.
 */
#include "platform/ZMessageLoop.h"

#include <SDL.h>

#include "platform/ZEventTranslate.h"
#include "platform/ZMessages.h"
#include "platform/ZSdlWindow.h"
#include "platform/ZWindow.h"

namespace {

constexpr int32_t QueueSize = 1024;

// The thread's message queue: a ring of posted and translated messages, and the quit message,
// which waits until everything before it was taken.
struct Queue {
    ZMessage ring[QueueSize];
    int32_t head = 0;
    int32_t count = 0;
    bool quitPending = false;
    int32_t quitCode = 0;
};

Queue g_queue;

// Writes behind the newest entry, wrapping at the end: with head 1022 and count 3 the new message
// lands in slot 1. A full ring refuses it and keeps the older ones.
bool Push(const ZMessage& m) {
    if (g_queue.count == QueueSize)
        return false;
    g_queue.ring[(g_queue.head + g_queue.count) % QueueSize] = m;
    ++g_queue.count;
    return true;
}

ZWindowHandle WindowOfEvent(const SDL_Event& e) {
    uint32_t id = 0;
    switch (e.type) {
        case SDL_WINDOWEVENT:
            id = e.window.windowID;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            id = e.key.windowID;
            break;
        case SDL_TEXTINPUT:
            id = e.text.windowID;
            break;
        case SDL_MOUSEMOTION:
            id = e.motion.windowID;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            id = e.button.windowID;
            break;
        case SDL_MOUSEWHEEL:
            id = e.wheel.windowID;
            break;
        default:
            return nullptr;
    }
    // An event can outlive its window, so the window is looked up by number at this point and
    // checked by the caller.
    if (id != 0)
        return ZWindowFromSdl(SDL_GetWindowFromID(id));
    // Keys typed while no window of ours holds the focus go to the main (first) window.
    ZWindowHandle first = nullptr;
    // The list may be empty; first then stays null.
    ZListWindows(&first, 1);
    return first;
}

void TakeEvent(const SDL_Event& e) {
    if (e.type == SDL_QUIT) {
        // A request to end the program (a signal, the session ending): ask every window to close.
        ZWindowHandle windows[16];
        int32_t n = ZListWindows(windows, 16);
        for (int32_t i = 0; i < n; ++i)
            Push(ZMessage{windows[i], ZMsg::Close, 0, 0});
        return;
    }
    ZWindowHandle window = WindowOfEvent(e);
    if (!ZIsWindow(window))
        return;
    ZMessage messages[4];
    int32_t n = ZTranslateEvent(e, window, messages, 4);
    for (int32_t i = 0; i < n; ++i)
        Push(messages[i]);
}

bool DisplayUp() {
    return SDL_WasInit(SDL_INIT_EVENTS) != 0;
}

void DrainDisplay() {
    if (!DisplayUp())
        return;
    SDL_Event e;
    while (SDL_PollEvent(&e))
        TakeEvent(e);
}

bool Waiting() {
    return g_queue.count > 0 || g_queue.quitPending;
}

} // namespace

// A waiting message or quit answers at once, without polling the display.
bool ZPeekMessage() {
    if (Waiting())
        return true;
    DrainDisplay();
    return Waiting();
}

// Loops because an awaited event may translate to no message at all. Quit is considered only after
// the display was drained and the ring is still empty, so even messages posted after
// ZPostQuitMessage come before it.
bool ZGetMessage(ZMessage* out) {
    for (;;) {
        if (g_queue.count == 0)
            DrainDisplay();
        if (g_queue.count > 0) {
            *out = g_queue.ring[g_queue.head];
            g_queue.head = (g_queue.head + 1) % QueueSize;
            --g_queue.count;
            return true;
        }
        if (g_queue.quitPending || !DisplayUp()) {
            // Without a display nothing could ever arrive: that ends the loop like quit does.
            *out = ZMessage{nullptr, ZMsg::Quit, static_cast<uint32_t>(g_queue.quitCode), 0};
            // Quit is delivered once; a later call with a display waits for messages again.
            g_queue.quitPending = false;
            g_queue.quitCode = 0;
            return false;
        }
        SDL_Event e;
        if (SDL_WaitEvent(&e))
            TakeEvent(e);
    }
}

int32_t ZDispatchMessage(const ZMessage& m) {
    return ZSendMessage(m.window, m.message, m.wParam, m.lParam);
}

bool ZPostMessage(ZWindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam) {
    return Push(ZMessage{window, message, wParam, lParam});
}

void ZPostQuitMessage(int32_t code) {
    g_queue.quitPending = true;
    g_queue.quitCode = code;
}

// Rebuilds the ring from oldest to newest with its head at slot 0, so the remaining messages keep
// their order. A pending quit survives when one window goes, but null cancels it too.
void ZDropMessages(ZWindowHandle window) {
    Queue kept;
    kept.quitPending = g_queue.quitPending;
    kept.quitCode = g_queue.quitCode;
    for (int32_t i = 0; i < g_queue.count; ++i) {
        const ZMessage& m = g_queue.ring[(g_queue.head + i) % QueueSize];
        if (window && m.window != window)
            kept.ring[kept.count++] = m;
    }
    if (!window)
        kept.quitPending = false;
    g_queue = kept;
}
