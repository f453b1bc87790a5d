#pragma once

#include "devices/ZVideoDevice.h"

// The "SoftwareRenderer" descriptor: offers "WindowMode" and "w640 h480 b16" and makes the
// software window or full-screen device.
class ZSoftwareDescriptor : public ZVideoDevice {
  public:
    const char* GetName() override { return kSoftwareVideoName; }
    const char* GetModeList() override;
    // "WindowMode" (any letter case) makes the window device bound to the window; any other
    // mode is read as "w%d h%d ..." (the number after the first 'w' and after the first 'h')
    // and makes a full-screen device of that size at 16 bits. A mode without a usable size, or
    // a window device without a window, gives none.
    ZVideoDevice* Create(const char* mode, ZWindowHandle window) override;

    // Largest full-screen side taken from a mode text.
    static constexpr int MaxSide = 16384;
    // The size a full-screen mode text asks for; false when it names none.
    static bool ParseMode(const char* mode, int& width, int& height);
};

// The descriptor for the plug-in's video list; owned by that list.
ZVideoDevice* ZNewSoftwareDescriptor();
