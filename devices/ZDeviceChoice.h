#pragma once

#include <cstddef>

class ZDeviceManager;

// The video device and mode the game starts with, and whether it runs in a window.
struct ZDeviceChoice {
    static constexpr size_t NameCapacity = 128;
    char device[NameCapacity] = {};
    char mode[NameCapacity] = {};
    bool selected = false; // a device name was given (settings or command line)
    bool windowed = false;
    bool fallback = false; // the choice matched nothing: the first device with its first mode
};

// The settings key the launcher stores the choice under.
constexpr const char* kGameRegistryKey = "Software\\Brellum\\DuskHall";

// Splits "device|mode" (a value without "|" gives an empty mode). False for a null value.
bool ZSplitDeviceValue(const char* value, ZDeviceChoice& choice);
// Reads "DefaultDevice". A value that is missing or does not fit in 127 bytes leaves the choice
// unselected.
bool ZReadDeviceChoice(ZDeviceChoice& choice);
// Stores "device|mode" as one text line for the game to read back: refused (false) when either
// name holds "|" or a line break, or the value would not fit the 127 bytes the game reads.
bool ZWriteDeviceChoice(const char* device, const char* mode);
// Decides the window style from the devices the manager offers: a window only when the named
// device offers the named mode and it is exactly "WindowMode". When the name or mode matches
// nothing, device and mode become the first video device and its first mode (fallback set).
void ZResolveDeviceChoice(ZDeviceManager& manager, ZDeviceChoice& choice);
