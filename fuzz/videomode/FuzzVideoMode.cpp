// Mode texts come from a settings file the user can edit.
#include <cstddef>
#include <cstdint>
#include <string>

#include "plugin/video/ZVideoMode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ZVideoMode mode;
    if (ZParseVideoMode(text.c_str(), mode) && !mode.windowed) {
        if (mode.width < kMinModeSize || mode.width > kMaxModeSize || mode.height < kMinModeSize ||
            mode.height > kMaxModeSize)
            __builtin_trap();
    }
    return 0;
}
