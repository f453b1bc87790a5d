// The settings file read from any bytes: parsing never fails, and what it keeps survives being
// written out and read again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ZRegistry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZRegistryFile file;
    file.Parse(reinterpret_cast<const char*>(data), size);
    std::string once = file.Format();
    ZRegistryFile again;
    again.Parse(once.data(), once.size());
    if (again.Format() != once)
        std::abort();
    return 0;
}
