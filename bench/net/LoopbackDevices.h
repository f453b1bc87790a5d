#pragma once

// Devices of the network benchmarks, all on the loopback address.
#include <enet/enet.h>

#include <cstdint>
#include <cstring>

#include "net/ZNetDevice.h"

namespace {

inline uint16_t FreePort() {
    enet_initialize();
    ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    enet_socket_bind(s, &a);
    enet_socket_get_address(s, &a);
    enet_socket_destroy(s);
    enet_deinitialize();
    return a.port;
}

inline void Loopback(ZNetDevice& d, uint16_t discovery) {
    ZNetSettings s;
    std::strcpy(s.bindAddress, "127.0.0.1");
    std::strcpy(s.queryAddress, "127.0.0.1");
    s.gamePort = 0;
    s.discoveryPort = discovery;
    d.SetSettings(s);
    d.Init(nullptr);
    d.ListConnections();
    d.ConnectTcpIp();
}

// A host of a session on the loopback address, answering queries on a fresh port.
inline bool HostOnLoopback(ZNetDevice& host, uint16_t& discovery) {
    discovery = FreePort();
    Loopback(host, discovery);
    return host.HostSession();
}

} // namespace
