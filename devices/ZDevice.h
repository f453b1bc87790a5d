#pragma once

#include <cstdint>

#include "devices/ZAudioDevice.h"
#include "devices/ZDeviceBase.h"
#include "devices/ZInputDevice.h"
#include "devices/ZVideoDevice.h"

// What a plug-in library exports: each enumerator returns the descriptor at an index, or null
// past the end (and for negative indices).
extern "C" {
typedef ZVideoDevice* (*ZEnumVideoDevicesFn)(int32_t index);
typedef ZAudioDevice* (*ZEnumAudioDevicesFn)(int32_t index);
typedef ZInputDevice* (*ZEnumInputDevicesFn)(int32_t index);
}
