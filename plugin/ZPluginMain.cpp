// Entry points of the device plug-in library: one enumerator per device kind.
#include <cstddef>

#include "plugin/ZPluginLists.h"

namespace {

// Owns the descriptors of one device kind; callers get plain pointers out of it and must not
// delete them.
template <typename T> struct DescriptorList {
    std::vector<T*> items;
    bool built = false;

    ~DescriptorList() {
        // Unloading the library destroys its descriptors.
        for (T* d : items)
            delete d;
    }
};

DescriptorList<ZVideoDevice> g_video;
DescriptorList<ZAudioDevice> g_audio;
DescriptorList<ZInputDevice> g_input;

// Builds the list on the first call, whatever the index, then answers from it. A caller can count
// up from 0 until it gets null.
template <typename T, typename Build> T* Enumerate(DescriptorList<T>& list, int32_t index, Build build) {
    if (!list.built) {
        // Set before the build, so a kind that yields no descriptors is not probed again on the
        // next call.
        list.built = true;
        build(list.items);
    }
    if (index < 0 || static_cast<size_t>(index) >= list.items.size())
        return nullptr;
    return list.items[static_cast<size_t>(index)];
}

} // namespace

extern "C" {

// C linkage and default visibility keep the plain name findable in the loaded library.
__attribute__((visibility("default"))) ZVideoDevice* ZEnumVideoDevices(int32_t index) {
    return Enumerate(g_video, index, ZBuildVideoDescriptors);
}

__attribute__((visibility("default"))) ZAudioDevice* ZEnumAudioDevices(int32_t index) {
    return Enumerate(g_audio, index, ZBuildAudioDescriptors);
}

__attribute__((visibility("default"))) ZInputDevice* ZEnumInputDevices(int32_t index) {
    return Enumerate(g_input, index, ZBuildInputDescriptors);
}
}
