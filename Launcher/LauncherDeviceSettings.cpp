/*
 * Keeps the device list, the chosen device and its modes in step for the dialog, and writes the
 * choice. The constructor scans the folder and chooses the first device; each later choice refills
 * the modes.
 */
#include "Launcher/LauncherDeviceSettings.h"

#include <cstring>

#include "devices/ZDeviceChoice.h"

LauncherDeviceSettings::LauncherDeviceSettings(const char* folder)
    : scan(std::make_unique<LauncherDevices>(folder)) {
    devices = scan->VideoNames();
    libraryCount = scan->LibraryCount();
    ChooseDevice(devices.empty() ? -1 : 0);
}

void LauncherDeviceSettings::ChooseDevice(int index) {
    modes.clear();
    // An index out of range becomes -1 and leaves the modes empty, so Store then answers
    // NothingSelected.
    chosen = index >= 0 && static_cast<size_t>(index) < devices.size() ? index : -1;
    if (chosen >= 0)
        modes = scan->VideoModes(devices[static_cast<size_t>(chosen)]);
}

LauncherDeviceSettings::StoreResult LauncherDeviceSettings::Store(int modeIndex) {
    if (chosen < 0 || modeIndex < 0 || static_cast<size_t>(modeIndex) >= modes.size())
        return StoreResult::NothingSelected;
    const std::string& device = devices[static_cast<size_t>(chosen)];
    // The mode is stored as the device lists it: rebuilding it from the shown text could give a
    // text the device does not know.
    const std::string& mode = modes[static_cast<size_t>(modeIndex)];
    // The 1 is the separator, and >= keeps room for the closing zero. A "|" in the name would make
    // the stored text split in the wrong place.
    if (device.size() + 1 + mode.size() >= ZDeviceChoice::NameCapacity ||
        std::strchr(device.c_str(), '|'))
        return StoreResult::TooLong;
    return ZWriteDeviceChoice(device.c_str(), mode.c_str()) ? StoreResult::Stored
                                                            : StoreResult::NotWritten;
}
