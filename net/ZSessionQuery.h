#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Session discovery on the local network: a player looking for games sends a query datagram to
// the discovery port (broadcast on the LAN screen, a loopback address in tests); every host of
// this application answers with a datagram of fixed fields. Neither ever carries anything the
// other sent, so a host cannot be made to reflect chosen bytes at a third party.
namespace zquery {

constexpr uint16_t kDefaultGamePort = 28440;
constexpr uint16_t kDefaultDiscoveryPort = 28441;

constexpr size_t kGuidSize = 16;
constexpr size_t kQuerySize = 4 + kGuidSize;
constexpr size_t kNameSize = 200; // session name with its terminator
constexpr size_t kAnswerSize = 4 + kGuidSize + 2 + 1 + 1 + 4 + kNameSize;

// The application identifier every copy of the game shares.
extern const uint8_t kApplicationGuid[kGuidSize];

} // namespace zquery

struct ZSessionAnswer {
    uint16_t gamePort = 0;
    uint8_t players = 0;
    uint8_t maxPlayers = 0;
    uint32_t instance = 0;
    char name[zquery::kNameSize] = {};
};

size_t ZEncodeSessionQuery(uint8_t* out); // kQuerySize bytes
bool ZIsSessionQuery(std::span<const uint8_t> bytes);

size_t ZEncodeSessionAnswer(const ZSessionAnswer& a, uint8_t* out); // kAnswerSize bytes
bool ZDecodeSessionAnswer(std::span<const uint8_t> bytes, ZSessionAnswer& out);

// Answers at most one query per sender address in each interval, and a bounded number overall,
// so that forged queries cannot turn a host into a flood.
class ZQueryLimiter {
  public:
    static constexpr uint32_t kPerSenderMs = 200;
    static constexpr int32_t kPerSecond = 64;

    bool Allow(uint32_t senderAddress, uint32_t nowMs);

  private:
    struct Seen {
        uint32_t address = 0;
        uint32_t time = 0;
        bool used = false;
    };
    static constexpr int32_t kSlots = 32;
    Seen seen[kSlots];
    uint32_t windowStart = 0;
    int32_t inWindow = 0;
};
