// The guard's chart over any bytes: the first line names the chart, the rest is the file. Lines
// come back bounded and never empty, and a chart of no commands gives none without looping.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "characters/ZGuardChart.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const char* text = reinterpret_cast<const char*>(data);
    const void* nl = std::memchr(text, '\n', size);
    const size_t nameLength = nl ? static_cast<size_t>(static_cast<const char*>(nl) - text) : size;
    const std::string name(text, nameLength < 31 ? nameLength : 31);
    const size_t rest = nl ? nameLength + 1 : size;
    ZGuardChart chart;
    const bool found = chart.Read(text + rest, size - rest, name.c_str());
    if (!found && !chart.Empty())
        std::abort();
    char line[ZGuardChart::kLineBytes];
    for (int i = 0; i < 64; ++i) {
        if (!chart.NextLine(line, sizeof line))
            break;
        const size_t n = std::strlen(line);
        if (n == 0 || n >= sizeof line)
            std::abort();
    }
    // A small destination is filled within its size.
    char small[5];
    if (chart.NextLine(small, sizeof small) && std::strlen(small) >= sizeof small)
        std::abort();
    return 0;
}
