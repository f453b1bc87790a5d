#pragma once

#include "devices/ZVideoDevice.h"

// The "SoftwareRenderer" descriptor; owned by the plug-in's video list.
ZVideoDevice* ZNewSoftwareDescriptor();
