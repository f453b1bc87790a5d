#pragma once

#include <memory>
#include <string>
#include <vector>

#include "devices/ZDeviceManager.h"
#include "platform/ZWindowHandle.h"

// The device manager over the plug-ins of a folder, made as the game makes it: with the display
// open and a hidden main window, since video plug-ins look at the display while listing. The
// plug-ins stay loaded while the object lives.
class LauncherDevices {
  public:
    explicit LauncherDevices(const char* folder = ".");
    ~LauncherDevices();
    LauncherDevices(const LauncherDevices&) = delete;
    LauncherDevices& operator=(const LauncherDevices&) = delete;

    ZDeviceManager& Manager() { return *manager; }
    int32_t LibraryCount();
    // The video device names in list order (CP949).
    std::vector<std::string> VideoNames();
    // The mode texts of a device, in its order.
    std::vector<std::string> VideoModes(const std::string& device);

  private:
    bool windowClass = false;
    ZWindowHandle window = nullptr;
    std::unique_ptr<ZDeviceManager> manager;
};

// A mode as the list shows it: "w640 h480 b16" becomes "640x480x16" (blanks removed, "b" and
// "h" made "x", the leading "w" dropped); "WindowMode" stays as it is.
std::string LauncherShownMode(const std::string& mode);
// The texts of a NUL-separated list ended by an empty text, at most limit of them.
std::vector<std::string> LauncherSplitList(const char* list, size_t limit = 256);
