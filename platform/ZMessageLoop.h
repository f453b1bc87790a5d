#pragma once

#include <cstdint>

#include "platform/ZWindowHandle.h"

// One queued window message.
struct ZMessage {
    ZWindowHandle window;
    uint32_t message;
    uint32_t wParam;
    int32_t lParam;
};

// The thread's message queue. Display events are translated into engine messages when they are
// taken from the display connection; messages of windows this layer does not own are dropped.
//
// True when a message (or the quit message) is waiting. Never blocks.
bool ZPeekMessage();
// Takes the next message, waiting for one. Returns false for the quit message, whose code is
// then in wParam.
bool ZGetMessage(ZMessage* out);
// Hands the message to its window's procedure.
int32_t ZDispatchMessage(const ZMessage& message);
// Appends a message; false when the queue is full.
bool ZPostMessage(ZWindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam);
// The quit message is delivered once the queue is empty, as the last message.
void ZPostQuitMessage(int32_t code);
// Drops every queued message of a window (it is going away), or all of them for null.
void ZDropMessages(ZWindowHandle window);
