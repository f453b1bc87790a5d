/*
 * Claims a name by binding a local socket built from the user id and a hash of the name, so each
 * user has separate instances. The constructor either keeps the listening socket or connects to
 * the holder; the connection itself is the message and no data is sent.
 */
#include "platform/ZSingleInstance.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A local socket in the abstract namespace: it goes away with its process, never left behind.
socklen_t Address(const std::string& name, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    char text[64];
    std::snprintf(text, sizeof text, "duskhall-%u-%zx", static_cast<unsigned>(getuid()),
                  std::hash<std::string>{}(name));
    const size_t length = std::strlen(text);
    // The zero byte left in front marks an abstract name. The returned size ends with the text, as
    // further zeros would count as part of the name.
    std::memcpy(address.sun_path + 1, text, length);
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

} // namespace

ZSingleInstance::ZSingleInstance(const std::string& name) {
    sockaddr_un address;
    const socklen_t size = Address(name, address);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(fd, 4) == 0) {
        listener = fd;
        return;
    }
    // Read before close, which may change errno.
    const bool taken = errno == EADDRINUSE;
    close(fd);
    if (!taken)
        return;
    // Someone holds the name: call it, so it comes to the front.
    const int caller = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (caller < 0)
        return;
    // Only a holder that can be reached makes this instance a later one.
    if (connect(caller, reinterpret_cast<sockaddr*>(&address), size) == 0)
        first = false;
    close(caller);
}

ZSingleInstance::~ZSingleInstance() {
    if (listener >= 0)
        close(listener);
}

bool ZSingleInstance::TakeCalls() {
    bool any = false;
    if (listener < 0)
        return false;
    for (;;) {
        // The listener is non-blocking, so an empty queue fails here and ends the loop.
        const int call = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (call < 0)
            return any;
        close(call);
        any = true;
    }
}
