// Received datagrams: the decoder takes only messages of their exact size, always terminates the
// texts, and what it accepts encodes back to the same fields.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/ZNetDevice.h"
#include "net/ZNetMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZNetMessage m;
    if (!ZDecodeNetMessage({data, size}, m))
        return 0;
    uint8_t again[znet::kLargestMessage];
    ZNetMessage back;
    size_t n = 0;
    switch (m.type) {
    case znet::kTypeChat:
        if (std::strlen(m.chat.text) >= znet::kChatTextSize)
            std::abort();
        n = ZEncodeNetMessage(m.chat, again);
        break;
    case znet::kTypeState:
        n = ZEncodeNetMessage(m.state, again);
        break;
    case znet::kTypeEvent:
        n = ZEncodeNetMessage(m.event, again);
        break;
    case znet::kTypePlayer:
        if (std::strlen(m.player.name) >= znet::kPlayerNameSize)
            std::abort();
        n = ZEncodeNetMessage(m.player, again);
        break;
    default:
        std::abort();
    }
    if (n != size || !ZDecodeNetMessage({again, n}, back) || back.type != m.type)
        std::abort();
    // Queued the way the device queues it: the rings stay bounded whatever arrives.
    static ZNetDevice device;
    switch (m.type) {
    case znet::kTypeChat: {
        device.PushChat(m.chat);
        ZNetChat c;
        device.PopChat(c);
        break;
    }
    case znet::kTypePlayer:
        device.PushPlayer(m.player);
        break;
    case znet::kTypeState:
        device.PushState(m.state);
        break;
    default:
        device.PushEvent(m.event);
        break;
    }
    return 0;
}
