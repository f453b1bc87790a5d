/*
 * Appends two heap-allocated input devices, as raw pointers, to the caller's list.
 */
#include "plugin/ZPluginLists.h"
#include "plugin/input/ZDirectInputDescriptor.h"
#include "plugin/input/ZImeDevice.h"

void ZBuildInputDescriptors(std::vector<ZInputDevice*>& list) {
    list.push_back(new ZDirectInputDescriptor());
    list.push_back(new ZImeDevice());
}
