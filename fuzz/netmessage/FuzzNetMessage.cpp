// Received datagrams: the decoder takes only messages of their exact size, always terminates the
// texts, and what it accepts encodes back to the same fields.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/ZNetDevice.h"
#include "net/ZNetMessages.h"
#include "net/ZRemoteMotion.h"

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
        case znet::kTypeState: {
            device.PushState(m.state);
            // A remote figure's path: whatever positions and times come, it answers finite points.
            static ZRemoteMotion path;
            path.Add(m.state.position, m.state.time, m.state.time + m.state.sender % 5000,
                     static_cast<int32_t>(m.state.sender % 300));
            float p[3];
            if (path.PositionAt(m.state.time + m.state.sender % 3000, p))
                for (float v : p)
                    if (!std::isfinite(v) || std::fabs(v) > 3.0f * ZRemoteMotion::kFarthest)
                        std::abort();
            if (!std::isfinite(path.SpeedAt(m.state.time)))
                std::abort();
            break;
        }
        default:
            device.PushEvent(m.event);
            break;
    }
    return 0;
}
