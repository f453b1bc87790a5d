#include "plugin/ZPluginLists.h"

void ZBuildInputDescriptors(std::vector<ZInputDevice*>& list) {}
