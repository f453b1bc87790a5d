#pragma once

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace zbench {

// A field of /proc/self/status in KiB: "VmRSS:" (resident now) or "VmHWM:" (peak resident).
inline long StatusKiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, length, key) == 0)
            return std::atol(line.c_str() + length + 1);
    return 0;
}

// Starts a new peak measurement from the present resident size.
inline void ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

} // namespace zbench
