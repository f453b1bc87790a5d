/*
 * Gives the launcher a device manager for a plug-in folder, backed by a hidden window when a
 * display is there, and turns its NUL-separated lists into strings.
 */
#include "Launcher/LauncherDevices.h"

#include <cstdlib>
#include <cstring>

#include "platform/ZWindow.h"

namespace {

constexpr const char* kWindowClass = "DuskHallDevices";

} // namespace

LauncherDevices::LauncherDevices(const char* folder) {
    const char* display = std::getenv("DISPLAY");
    // With DISPLAY unset or empty no class is registered, and the manager is given a null window.
    windowClass = display && *display && ZRegisterWindowClass(kWindowClass, ZDefWindowProc);
    window = windowClass ? ZCreateWindow(kWindowClass, "DuskHall", 64, 64) : nullptr;
    manager = std::make_unique<ZDeviceManager>(folder);
    manager->SetWindow(window);
}

LauncherDevices::~LauncherDevices() {
    // Members are destroyed only after this body has run, so the manager is released here, before
    // the window class goes.
    manager.reset();
    if (windowClass)
        ZUnregisterWindowClass(kWindowClass);
}

int32_t LauncherDevices::LibraryCount() {
    int32_t count = 0;
    for (void* v = manager->Libraries().First(); v; v = manager->Libraries().Next())
        ++count;
    return count;
}

std::vector<std::string> LauncherDevices::VideoNames() {
    return LauncherSplitList(manager->VideoDeviceNames());
}

std::vector<std::string> LauncherDevices::VideoModes(const std::string& device) {
    return LauncherSplitList(manager->VideoModes(device.c_str()));
}

std::string LauncherShownMode(const std::string& mode) {
    if (mode == "WindowMode")
        return mode;
    std::string shown;
    for (char c : mode) {
        if (c == ' ')
            continue;
        shown += c == 'b' || c == 'h' ? 'x' : c;
    }
    // The empty case is tested because substr(1) throws on an empty string.
    return shown.empty() ? shown : shown.substr(1);
}

std::vector<std::string> LauncherSplitList(const char* list, size_t limit) {
    std::vector<std::string> out;
    // Each step passes one text and its NUL; a null list gives no texts.
    for (const char* p = list; p && *p && out.size() < limit; p += std::strlen(p) + 1)
        out.emplace_back(p);
    return out;
}
