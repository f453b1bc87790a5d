// The caption splitter and the line ring over any bytes: lines stay inside the 127-byte copy,
// never split a character at a cut, and joining them splits back to the same lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ui/ZCaptionLines.h"
#include "ui/ZTextRing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ZCaptionLines lines;
    lines.Set(text.c_str());
    if (lines.count < 0 || lines.count > ZCaptionLines::MaxLines)
        std::abort();
    for (int32_t i = 0; i < lines.count; ++i) {
        const char* line = lines.lines[i];
        if (line < lines.text || line + std::strlen(line) >= lines.text + sizeof lines.text)
            std::abort();
    }
    const std::string joined = lines.Joined();
    ZCaptionLines again;
    again.Set(joined.c_str());
    if (joined.size() < ZCaptionLines::TextCapacity) {
        if (again.count != lines.count)
            std::abort();
        for (int32_t i = 0; i < lines.count; ++i)
            if (std::strcmp(again.lines[i], lines.lines[i]) != 0)
                std::abort();
    }
    ZTextRing ring(3);
    ring.Add(text.c_str());
    if (std::strlen(ring.Newest(0)) >= size_t(ZTextRing::StoredLimit))
        std::abort();
    return 0;
}
