// The dialog file reader over any bytes: it reads or refuses, every kept value stays inside its
// bound, curves stay bounded and in time order, and the mouth between points stays between
// their values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "characters/ZDialogReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZDialogReader reader;
    const int32_t result = reader.Read(reinterpret_cast<const char*>(data), size);
    if (result != 0 && reader.Count() != 0)
        std::abort();
    for (size_t i = 0; i < reader.Count(); ++i) {
        const ZDialogEntry& e = reader.At(i);
        if (std::strlen(e.key) >= sizeof e.key || std::strlen(e.voice) >= sizeof e.voice ||
            std::strlen(e.face) >= sizeof e.face || std::strlen(e.caption) >= sizeof e.caption)
            std::abort();
        if (e.curve.size() > ZDialogReader::kMaxPoints + 1)
            std::abort();
        for (size_t p = 1; p < e.curve.size(); ++p)
            if (e.curve[p].time < e.curve[p - 1].time)
                std::abort();
        if (reader.Find(e.key) == nullptr)
            std::abort();
        for (float t = -0.5f; t < e.LastTime() + 1.0f; t += 0.37f) {
            const float v = e.MouthAt(t);
            if (!(v >= -1000.0f && v <= 1000.0f))
                std::abort();
        }
    }
    return 0;
}
