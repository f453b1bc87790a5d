#pragma once

#include <cstdint>

#include "devices/ZMessageHook.h"
#include "platform/ZWindowHandle.h"

// The four operations every descriptor and device begins with. The slot order of this class and
// of its three kinds is the plug-in contract: a plug-in built separately must match it.
class ZDeviceBase {
public:
    virtual ~ZDeviceBase() = default;                             // 0
    virtual const char* GetName() { return nullptr; }             // 1
    virtual const char* GetModeList() { return ""; }              // 2: NUL-separated, "" ends
    virtual ZMessageHook* GetMessageHook() { return nullptr; }    // 3
};
