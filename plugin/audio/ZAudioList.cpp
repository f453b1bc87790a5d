#include "plugin/ZPluginLists.h"

void ZBuildAudioDescriptors(std::vector<ZAudioDevice*>& list) {}
