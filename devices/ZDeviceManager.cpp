#include "devices/ZDeviceManager.h"

#include <cstring>
#include <string>

#include "foundation/ZText.h"
#include "platform/ZDirectory.h"
#include "platform/ZLibrary.h"

namespace {

// Calls an enumerator with 0, 1, 2, ... until it returns null. The bound only guards against a
// plug-in whose enumerator never ends.
template <typename Fn> void Collect(Fn enumerate, ZList& list) {
    constexpr int32_t MaxDescriptors = 1024;
    for (int32_t i = 0; i < MaxDescriptors; ++i) {
        auto* descriptor = enumerate(i);
        if (!descriptor)
            break;
        list.Append(descriptor);
    }
}

// Walks a descriptor list for the name; the first Create that succeeds wins.
template <typename T>
T* CreateFrom(ZList& list, const char* name, const char* text, ZWindowHandle window) {
    if (!name)
        return nullptr;
    for (void* v = list.First(); v; v = list.Next()) {
        auto* descriptor = static_cast<T*>(v);
        if (!ZEqualsNoCase(descriptor->GetName(), name))
            continue;
        if (T* device = descriptor->Create(text ? text : "", window))
            return device;
    }
    return nullptr;
}

} // namespace

ZDeviceManager::ZDeviceManager() : ZDeviceManager(".") {}

ZDeviceManager::ZDeviceManager(const char* folder)
    : videoDescriptors(32, 64), audioDescriptors(32, 64), inputDescriptors(32, 64),
      libraries(32, 64) {
    names[0] = 0;
    names[1] = 0;
    Scan(folder);
}

ZDeviceManager::~ZDeviceManager() {
    // In discovery order; unloading a plug-in destroys its descriptors.
    for (void* v = libraries.First(); v; v = libraries.Next())
        ZFreeLibrary(v);
}

void ZDeviceManager::Scan(const char* folder) {
    std::string prefix = folder && *folder ? folder : ".";
    prefix += '/';
    for (const std::string& file : ZListFiles(folder, ".so")) {
        ZLibraryHandle library = ZLoadLibrary((prefix + file).c_str());
        if (!library)
            continue;
        auto video =
            reinterpret_cast<ZEnumVideoDevicesFn>(ZGetLibrarySymbol(library, "ZEnumVideoDevices"));
        auto audio =
            reinterpret_cast<ZEnumAudioDevicesFn>(ZGetLibrarySymbol(library, "ZEnumAudioDevices"));
        auto input =
            reinterpret_cast<ZEnumInputDevicesFn>(ZGetLibrarySymbol(library, "ZEnumInputDevices"));
        if (!video && !audio && !input) {
            ZFreeLibrary(library); // not a plug-in
            continue;
        }
        if (video)
            Collect(video, videoDescriptors);
        if (audio)
            Collect(audio, audioDescriptors);
        if (input)
            Collect(input, inputDescriptors);
        libraries.Append(library);
    }
}

ZVideoDevice* ZDeviceManager::CreateVideo(const char* name, const char* mode) {
    return CreateFrom<ZVideoDevice>(videoDescriptors, name, mode, window);
}

ZAudioDevice* ZDeviceManager::CreateAudio(const char* name, const char* parameter) {
    return CreateFrom<ZAudioDevice>(audioDescriptors, name, parameter, window);
}

ZInputDevice* ZDeviceManager::CreateInput(const char* name, const char* kind) {
    return CreateFrom<ZInputDevice>(inputDescriptors, name, kind, window);
}

namespace {
// Registered by the network library, which lies above the device manager.
ZNetDeviceFactory gNetworkFactory = nullptr;
} // namespace

void ZSetNetworkFactory(ZNetDeviceFactory factory) { gNetworkFactory = factory; }

ZNetDevice* ZDeviceManager::CreateNetwork(const char* name) {
    // Without the network library the game runs without a network device.
    return gNetworkFactory ? gNetworkFactory() : nullptr;
}

const char* ZDeviceManager::VideoDeviceNames() {
    size_t used = 0;
    for (void* v = videoDescriptors.First(); v; v = videoDescriptors.Next()) {
        const char* name = static_cast<ZVideoDevice*>(v)->GetName();
        if (!name || !*name) // an empty name would end the list early
            continue;
        size_t length = std::strlen(name);
        // Room for the name, its terminator and the list's closing empty text.
        if (used + length + 2 > sizeof names)
            continue;
        std::memcpy(names + used, name, length + 1);
        used += length + 1;
    }
    names[used] = 0;
    return names;
}

const char* ZDeviceManager::VideoModes(const char* name) {
    for (void* v = videoDescriptors.First(); v; v = videoDescriptors.Next()) {
        auto* descriptor = static_cast<ZVideoDevice*>(v);
        if (ZEqualsNoCase(descriptor->GetName(), name))
            return descriptor->GetModeList();
    }
    return nullptr;
}
