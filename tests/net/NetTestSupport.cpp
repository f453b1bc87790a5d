/*
 * Helpers that keep network tests on the loopback address: one finds a port, one configures a
 * device, one drives several devices from a single thread until a condition holds.
 */
#include "NetTestSupport.h"

#include <enet/enet.h>

#include <cstring>

#include "net/ZNetDevice.h"
#include "platform/ZClock.h"

namespace dusk::test {

uint16_t FreeLoopbackPort() {
    enet_initialize();
    ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    a.port = 0;
    enet_socket_bind(s, &a);
    enet_socket_get_address(s, &a);
    // Closed before returning, so that the caller can bind the port itself.
    enet_socket_destroy(s);
    enet_deinitialize();
    return a.port;
}

void UseLoopback(ZNetDevice& device, uint16_t discoveryPort) {
    ZNetSettings s;
    std::strcpy(s.bindAddress, "127.0.0.1");
    std::strcpy(s.queryAddress, "127.0.0.1");
    s.gamePort = 0;
    s.discoveryPort = discoveryPort;
    device.SetSettings(s);
}

bool PollUntil(std::initializer_list<ZNetDevice*> devices, const std::function<bool()>& done,
               uint32_t deadlineMs) {
    const uint32_t start = ZTimeGetTime();
    // A condition that already holds returns true without a single Receive.
    while (!done()) {
        if (ZTimeGetTime() - start > deadlineMs)
            return false;
        for (ZNetDevice* d : devices)
            d->Receive();
        ZSleepMilliseconds(1);
    }
    return true;
}

} // namespace dusk::test
