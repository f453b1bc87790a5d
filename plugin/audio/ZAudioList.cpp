/*
 * Supplies the audio descriptor list, which holds a single DirectSound entry.
 */
#include "plugin/ZPluginLists.h"
#include "plugin/audio/ZDirectSoundDevice.h"

void ZBuildAudioDescriptors(std::vector<ZAudioDevice*>& list) {
    list.push_back(new ZDirectSoundDescriptor());
}
