// Entry points of the device plug-in library: one enumerator per device kind.
#include "devices/ZDevice.h"

extern "C" {

__attribute__((visibility("default"))) ZVideoDevice* ZEnumVideoDevices(int32_t index) {
    return nullptr;
}

__attribute__((visibility("default"))) ZAudioDevice* ZEnumAudioDevices(int32_t index) {
    return nullptr;
}

__attribute__((visibility("default"))) ZInputDevice* ZEnumInputDevices(int32_t index) {
    return nullptr;
}
}
