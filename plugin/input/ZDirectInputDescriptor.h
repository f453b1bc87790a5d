#pragma once

#include "devices/ZInputDevice.h"

// The "DirectInput" descriptor: makes the keyboard and the mouse. While it has made a device it
// holds a reference on SDL's event subsystem, which feeds every device it makes.
class ZDirectInputDescriptor : public ZInputDevice {
  public:
    ~ZDirectInputDescriptor() override;
    const char* GetName() override { return "DirectInput"; }
    const char* GetModeList() override { return "Keyboard\0Mouse\0"; }
    // kind "keyboard" or "mouse", in any letter case; none for anything else.
    ZInputDevice* Create(const char* kind, ZWindowHandle window) override;

  private:
    bool eventsStarted = false;
};
