// The room's chat line fed codes of any value: four bytes a code, little-endian, in batches cut
// by the first byte. The line stays within its bytes and made of whole characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ui/ZTitleChat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const size_t batch = 1 + data[0] % 32;
    std::vector<int32_t> codes;
    for (size_t at = 1; at + 4 <= size; at += 4) {
        uint32_t c = 0;
        std::memcpy(&c, data + at, 4);
        codes.push_back(static_cast<int32_t>(c));
    }
    ZTitleChatLine line;
    for (size_t at = 0; at < codes.size(); at += batch) {
        const size_t n = codes.size() - at < batch ? codes.size() - at : batch;
        line.Feed(codes.data() + at, n);
        const size_t length = line.Length();
        if (length > 126 || std::strlen(line.Shown()) > ZTitleChatLine::kShownBytes)
            std::abort();
        const auto* p = reinterpret_cast<const unsigned char*>(line.Text());
        for (size_t i = 0; i < length; ++i)
            if (p[i] >= 0x80 && ++i >= length)
                std::abort(); // a lead byte without its second byte
        if (line.Feed(codes.data() + at, 0) == ZTitleChatLine::Result::Send && !line.Text()[0])
            std::abort();
    }
    return 0;
}
