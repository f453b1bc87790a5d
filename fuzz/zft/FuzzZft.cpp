// The ".zft" text font over any bytes: the header is checked, and when it is taken, texts are
// staged, packed into the cache until it is full, measured and drawn.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "ui/ZTextFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZTextFont font(nullptr);
    if (!font.LoadBytes(std::span<const uint8_t>(data, size)))
        return 0;
    const std::string tail(reinterpret_cast<const char*>(data), size < 300 ? size : 300);
    const char* texts[] = {"A", "\xB0\xA1 \xC7\xD1\xB1\xDB", "\xCA\xA1\xB1\x41\xB0", tail.c_str()};
    for (int pass = 0; pass < 2; ++pass) {
        font.fixedPitch = pass;
        font.fullWidth = pass;
        for (int i = 0; i < 40; ++i) {
            std::string text = texts[i % 4];
            text += std::string(size_t(i), char('a' + i % 26));
            font.Measure(text.c_str());
            font.Queue(float(i), float(i), text.c_str(), 0, 0xFFFFFFFF);
        }
        font.DrawAll(nullptr);
        font.Clear();
    }
    return 0;
}
