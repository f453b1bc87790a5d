#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Launcher/LauncherDevices.h"

// What the device settings dialog shows and stores: the video devices of the plug-ins of a
// folder, the modes of the chosen one, and "DefaultDevice" written on "Set".
class LauncherDeviceSettings {
  public:
    // Scans the folder's plug-ins; they stay loaded until the object goes.
    explicit LauncherDeviceSettings(const char* folder = ".");

    const std::vector<std::string>& Devices() const { return devices; }
    // The mode texts of the chosen device, in its order ("WindowMode" included: the game runs in
    // a window when it is stored).
    const std::vector<std::string>& Modes() const { return modes; }
    // Chooses a device by its index (-1: none) and refills the modes.
    void ChooseDevice(int index);
    int ChosenDevice() const { return chosen; }
    int LibraryCount() { return libraryCount; }

    enum class StoreResult { Stored, NothingSelected, TooLong, NotWritten };
    // Stores the chosen device with the mode of that index. Nothing is written unless a device
    // and one of its modes are selected and "device|mode" fits whole in the value the game reads.
    StoreResult Store(int modeIndex);

  private:
    std::unique_ptr<LauncherDevices> scan;
    std::vector<std::string> devices;
    std::vector<std::string> modes;
    int chosen = -1;
    int libraryCount = 0;
};
