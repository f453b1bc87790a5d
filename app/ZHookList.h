#pragma once

#include <cstdint>

#include "platform/ZWindowHandle.h"

class ZList;

// The application's message hook list (values: ZHookRecord), in registration order.
ZList& ZHookList();

// The engine's window procedure: every hook sees every message, from the head of the list; when
// none of them handled it, the default handling runs.
int32_t ZEngineWindowProc(ZWindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam);
