#include "plugin/ZPluginLists.h"
#include "plugin/software/ZSoftwareDescriptor.h"
#include "plugin/video/ZGLContext.h"

// Hardware descriptors first, then the software rasteriser.
void ZBuildVideoDescriptors(std::vector<ZVideoDevice*>& list) {
    ZAppendGLDescriptors(list);
    if (ZVideoDevice* software = ZNewSoftwareDescriptor())
        list.push_back(software);
}
