#pragma once

#include <cstdint>
#include <functional>

class ZNetDevice;

namespace dusk::test {

// A UDP port on 127.0.0.1 that was free a moment ago.
uint16_t FreeLoopbackPort();

// A device set up to host or search on loopback only, with the given discovery port.
void UseLoopback(ZNetDevice& device, uint16_t discoveryPort);

// Calls Receive on every device until done() holds or the deadline passes; returns done().
bool PollUntil(std::initializer_list<ZNetDevice*> devices, const std::function<bool()>& done,
               uint32_t deadlineMs = 5000);

} // namespace dusk::test
