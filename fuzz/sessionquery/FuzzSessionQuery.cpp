// Discovery datagrams from anyone on the network: queries are recognised only whole, answers
// decode to terminated names and a real port, and the limiter never answers a flood.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/ZSessionQuery.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (ZIsSessionQuery({data, size}) && size != zquery::kQuerySize)
        std::abort();
    ZSessionAnswer a;
    if (ZDecodeSessionAnswer({data, size}, a)) {
        if (std::strlen(a.name) >= zquery::kNameSize || a.gamePort == 0)
            std::abort();
    }
    static ZQueryLimiter limiter;
    uint32_t sender = 0, now = 0;
    if (size >= 8) {
        std::memcpy(&sender, data, 4);
        std::memcpy(&now, data + 4, 4);
    }
    limiter.Allow(sender, now);
    return 0;
}
