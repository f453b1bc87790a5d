/*
 * Turns a mode text into a software device: the window mode is matched as a whole text first, and
 * anything else must yield a size through ParseMode.
 */
#include "plugin/software/ZSoftwareDescriptor.h"

#include <cstdio>
#include <cstring>

#include "foundation/ZText.h"
#include "plugin/software/ZSoftwareFullscreenDevice.h"
#include "plugin/software/ZSoftwareWindowDevice.h"

namespace {

// The number right after the first occurrence of a letter.
bool NumberAfter(const char* text, char letter, int& value) {
    // The scan stops at the first non-digit, so "w640 h480 b16" gives 640 for 'w' and 480 for 'h'.
    const char* at = std::strchr(text, letter);
    return at && std::sscanf(at + 1, "%d", &value) == 1;
}

} // namespace

const char* ZSoftwareDescriptor::GetModeList() {
    // Each entry ends in a null; the literal's own terminator then forms the empty entry that
    // closes the list.
    return "WindowMode\0w640 h480 b16\0";
}

bool ZSoftwareDescriptor::ParseMode(const char* mode, int& width, int& height) {
    width = height = 0;
    if (!mode || !NumberAfter(mode, 'w', width) || !NumberAfter(mode, 'h', height))
        return false;
    // On false, width and height may still hold the rejected numbers.
    return width > 0 && height > 0 && width <= MaxSide && height <= MaxSide;
}

ZVideoDevice* ZSoftwareDescriptor::Create(const char* mode, ZWindowHandle window) {
    if (!mode)
        return nullptr;
    if (ZEqualsNoCase(mode, "WindowMode"))
        return window ? new ZSoftwareWindowDevice(window) : nullptr;
    int width = 0, height = 0;
    if (!ParseMode(mode, width, height))
        return nullptr;
    return new ZSoftwareFullscreenDevice(window, width, height);
}

ZVideoDevice* ZNewSoftwareDescriptor() {
    return new ZSoftwareDescriptor;
}
