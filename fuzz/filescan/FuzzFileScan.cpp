// The text scanner: input is a format (up to the first zero byte) and the text after it, read
// into exactly sized destinations so that any write past a capacity is caught.
#include <cstdint>
#include <cstring>
#include <memory>

#include "foundation/ZDiskFile.h"
#include "foundation/ZFileScan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    if (!zero || zero - data > 64)
        return 0;
    const char* format = reinterpret_cast<const char*>(data);
    const uint8_t* text = zero + 1;
    ZMemFile file(text, static_cast<int32_t>(size - static_cast<size_t>(text - data)));

    // Destinations of every kind, text capacities 0 to 5, each block exactly that big.
    int32_t ints[3] = {};
    float floats[3] = {};
    std::unique_ptr<char[]> texts[6];
    for (int i = 0; i < 6; ++i)
        texts[i].reset(new char[i == 0 ? 1 : i]()); // empty text until written
    ZScanDest list[] = {&ints[0],
                        ZScanText(texts[3].get(), 3),
                        &floats[0],
                        ZScanText(texts[1].get(), 1),
                        &ints[1],
                        ZScanText(texts[0].get(), 0),
                        ZScanText(texts[2].get(), 2),
                        &floats[1],
                        ZScanText(texts[5].get(), 5),
                        &ints[2],
                        ZScanText(texts[4].get(), 4),
                        &floats[2]};
    // Scan until the stream is used up, as a reader of a text file does.
    for (int round = 0; round < 64 && file.Tell() < file.Size(); ++round) {
        int32_t before = file.Tell();
        ZFileScanV(&file, format, list, static_cast<int>(std::size(list)));
        for (int i = 1; i < 6; ++i)
            if (std::strlen(texts[i].get()) >= static_cast<size_t>(i))
                __builtin_trap();
        if (file.Tell() == before)
            break; // the format reads nothing here
    }
    return 0;
}
