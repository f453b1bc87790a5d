#pragma once

#include "plugin/software/ZSoftwareDevice.h"
#include "plugin/software/ZSoftwarePresenter.h"

// The software device in a window: the picture is half the client width by half the client
// height and is shown unscaled in the client area's top-left corner.
class ZSoftwareWindowDevice : public ZSoftwareDevice {
  public:
    explicit ZSoftwareWindowDevice(ZWindowHandle window);

    void EndFrame() override;
    // Size (unless minimised) makes the buffers anew at half the new client size; Size and
    // ActivateApp are reported handled.
    int32_t OnMessage(uint32_t message, uint32_t wParam, int32_t lParam) override;

    // The client size of a window (0 x 0 without one).
    static void ClientSize(ZWindowHandle window, int& width, int& height);

  private:
    ZWindowHandle window;
    ZSoftwarePresenter presenter;
};
