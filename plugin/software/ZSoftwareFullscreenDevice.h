#pragma once

#include "plugin/software/ZSoftwareDevice.h"
#include "plugin/software/ZSoftwarePresenter.h"

// The software device taking the whole screen: the window goes full screen in a display mode
// of the device's size (16 bits where the display offers it), and the picture is copied whole.
// A display that refuses the mode still gets the device, which then shows its picture in the
// window's top-left corner.
class ZSoftwareFullscreenDevice : public ZSoftwareDevice {
  public:
    ZSoftwareFullscreenDevice(ZWindowHandle window, int width, int height);
    ~ZSoftwareFullscreenDevice() override;

    void EndFrame() override;
    // Size and ActivateApp are reported handled; nothing else happens.
    int32_t OnMessage(uint32_t message, uint32_t wParam, int32_t lParam) override;

    bool IsFullscreen() const { return fullscreen; }

  private:
    ZWindowHandle window;
    uint32_t windowId = 0; // to tell, without touching it, whether the window still exists
    ZSoftwarePresenter presenter;
    bool fullscreen = false;
};
