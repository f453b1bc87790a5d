#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

// A UDP relay on the loopback address between one player and a host, dropping and delaying
// datagrams by a seeded random generator: the player talks to Port(), the relay to the host.
class LossyRelay {
  public:
    struct Settings {
        double loss = 0.0;     // share of datagrams dropped, each way
        uint32_t delayMs = 0;  // added to every datagram kept
        uint32_t jitterMs = 0; // a further 0..jitter, so datagrams may overtake each other
        uint32_t seed = 1;
    };

    ~LossyRelay();
    // Listens on a free loopback port and forwards to 127.0.0.1:hostPort on a thread of its own.
    bool Start(uint16_t hostPort, const Settings& settings);
    void Stop();
    uint16_t Port() const { return port; }
    uint64_t Forwarded() const { return forwarded; }
    uint64_t Dropped() const { return dropped; }

  private:
    void Run();

    Settings settings;
    uint16_t port = 0;
    uint16_t hostPort = 0;
    intptr_t front = -1; // faces the player
    intptr_t back = -1;  // faces the host
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> forwarded{0}, dropped{0};
    std::thread thread;
};
