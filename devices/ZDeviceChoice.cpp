#include "devices/ZDeviceChoice.h"

#include <cstring>
#include <string>

#include "devices/ZDeviceManager.h"
#include "platform/ZRegistry.h"

namespace {

void CopyName(char* out, const char* text, size_t length) {
    if (length >= ZDeviceChoice::NameCapacity)
        length = ZDeviceChoice::NameCapacity - 1;
    std::memcpy(out, text, length);
    out[length] = '\0';
}

// The mode of a NUL-separated list equal (case-sensitive) to mode, or null.
const char* FindMode(const char* list, const char* mode) {
    for (const char* m = list; m && *m; m += std::strlen(m) + 1)
        if (std::strcmp(m, mode) == 0)
            return m;
    return nullptr;
}

} // namespace

bool ZSplitDeviceValue(const char* value, ZDeviceChoice& choice) {
    choice.device[0] = choice.mode[0] = '\0';
    choice.selected = false;
    if (!value)
        return false;
    const char* bar = std::strchr(value, '|');
    if (bar) {
        CopyName(choice.device, value, static_cast<size_t>(bar - value));
        CopyName(choice.mode, bar + 1, std::strlen(bar + 1));
    } else {
        CopyName(choice.device, value, std::strlen(value));
    }
    choice.selected = true;
    return true;
}

bool ZReadDeviceChoice(ZDeviceChoice& choice) {
    // The buffer holds the value and its terminator; a longer value is refused whole by the
    // store rather than cut into a different name.
    char value[ZDeviceChoice::NameCapacity];
    if (!ZRegistryRead(ZRegistryRoot::CurrentUser, kGameRegistryKey, "DefaultDevice", value,
                       sizeof value)) {
        choice.device[0] = choice.mode[0] = '\0';
        choice.selected = false;
        return false;
    }
    return ZSplitDeviceValue(value, choice);
}

bool ZWriteDeviceChoice(const char* device, const char* mode) {
    if (!device || !mode || std::strchr(device, '|'))
        return false;
    const std::string value = std::string(device) + "|" + mode;
    if (value.size() >= ZDeviceChoice::NameCapacity)
        return false;
    // The store itself refuses line breaks, so the value stays one line.
    return ZRegistryWrite(ZRegistryRoot::CurrentUser, kGameRegistryKey, "DefaultDevice",
                          value.c_str());
}

void ZResolveDeviceChoice(ZDeviceManager& manager, ZDeviceChoice& choice) {
    choice.windowed = false;
    choice.fallback = false;
    if (choice.selected) {
        // Device names are walked case-sensitively here, as the style is decided; the manager
        // creates by name ignoring case, so a case-only mismatch still gets its device.
        for (const char* n = manager.VideoDeviceNames(); n && *n; n += std::strlen(n) + 1) {
            if (std::strcmp(n, choice.device) != 0)
                continue;
            if (const char* m = FindMode(manager.VideoModes(n), choice.mode)) {
                choice.windowed = std::strcmp(m, "WindowMode") == 0;
                return;
            }
            break;
        }
    }
    const char* first = manager.VideoDeviceNames();
    if (!first || !*first)
        return;
    choice.fallback = true;
    CopyName(choice.device, first, std::strlen(first));
    const char* modes = manager.VideoModes(first);
    CopyName(choice.mode, modes ? modes : "", modes ? std::strlen(modes) : 0);
    choice.windowed = std::strcmp(choice.mode, "WindowMode") == 0;
}
