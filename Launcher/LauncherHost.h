#pragma once

#include <string>

// What the launcher needs from the window it lives in and from the desktop around it.
class LauncherHost {
  public:
    virtual ~LauncherHost() = default;
    // Starts the 50 ms animation timer unless it runs; each tick calls Launcher::Tick.
    virtual void StartTimer() = 0;
    // The window picture changed: show it.
    virtual void Invalidate() = 0;
    virtual void CloseWindow() = 0;
    // The modal device settings dialog.
    virtual void ShowDeviceDialog() = 0;
    // A message with one OK button, and a question answered with OK (true) or Cancel.
    virtual void ShowMessage(const std::string& text, const char* caption) = 0;
    virtual bool Confirm(const std::string& text, const char* caption) = 0;
    // Started programs are waiting to be looked at: call Launcher::PollChildren now and then
    // until it returns false.
    virtual void WatchChildren() = 0;
};
