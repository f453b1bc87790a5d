#pragma once

#include <cstdint>

#include "devices/ZDevice.h"
#include "foundation/ZList.h"
#include "platform/ZWindowHandle.h"

class ZNetDevice;

// The network device is made by the game program's network library, which registers its maker
// at start-up; until then CreateNetwork gives null.
using ZNetDeviceFactory = ZNetDevice* (*)();
void ZSetNetworkFactory(ZNetDeviceFactory factory);

// Finds the plug-in libraries of the current directory, collects their device descriptors and
// creates devices by name. The libraries stay loaded until the manager is destroyed; every
// device made through it must be destroyed before that.
class ZDeviceManager {
  public:
    // Scans the current directory.
    ZDeviceManager();
    // Scans another folder (tools and tests).
    explicit ZDeviceManager(const char* folder);
    ~ZDeviceManager();
    ZDeviceManager(const ZDeviceManager&) = delete;
    ZDeviceManager& operator=(const ZDeviceManager&) = delete;

    // The first descriptor of the name (ASCII letter case ignored) whose Create succeeds makes
    // the device; null when none matches or all of them fail.
    ZVideoDevice* CreateVideo(const char* name, const char* mode);
    ZAudioDevice* CreateAudio(const char* name, const char* parameter);
    ZInputDevice* CreateInput(const char* name, const char* kind);
    // The network device belongs to the game program, not to a plug-in.
    ZNetDevice* CreateNetwork(const char* name);

    // The names of all video descriptors, each NUL-terminated, ended by an empty text, in one
    // buffer of 516 bytes (names that do not fit are left out). Valid until the next call.
    const char* VideoDeviceNames();
    // The mode list of the first video descriptor of the name, null when there is none.
    const char* VideoModes(const char* name);

    void SetWindow(ZWindowHandle w) { window = w; }
    ZWindowHandle Window() const { return window; }

    // The descriptors found, in discovery order (values: descriptor pointers), and the loaded
    // libraries (values: library handles).
    ZList& VideoDescriptors() { return videoDescriptors; }
    ZList& AudioDescriptors() { return audioDescriptors; }
    ZList& InputDescriptors() { return inputDescriptors; }
    ZList& Libraries() { return libraries; }

    static constexpr int32_t NameBufferSize = 516;

  private:
    void Scan(const char* folder);

    ZList videoDescriptors;
    ZList audioDescriptors;
    ZList inputDescriptors;
    ZList libraries;
    ZWindowHandle window = nullptr;
    char names[NameBufferSize];
};
