#include "plugin/software/ZSoftwareDescriptor.h"

ZVideoDevice* ZNewSoftwareDescriptor() { return nullptr; }
