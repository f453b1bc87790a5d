// Map descriptions of the map builder: parsing, and for small ones the whole build of the map.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/mkmap/BspData.h"
#include "tools/mkmap/MapCompiler.h"
#include "tools/mkmap/MapDescription.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16))
        return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    mkmap::MapDescription map;
    std::string error;
    if (!mkmap::ParseDescription(text, map, error)) {
        if (error.empty())
            __builtin_trap(); // a refusal always says why
        return 0;
    }
    // Building is bounded by the box limit but slow near it; a few boxes cover the code.
    if (map.spaces.size() + map.panels.size() > 6 || map.lights.size() > 4)
        return 0;
    mkmap::BspData bsp;
    if (mkmap::CompileMap(map, bsp, error))
        (void)bsp.Serialise();
    return 0;
}
