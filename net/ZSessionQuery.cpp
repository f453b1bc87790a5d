/*
 * Builds and checks the query and answer datagrams of session discovery, and limits how often
 * queries are answered. Both datagrams open with a four-byte magic and the application identifier,
 * which the checks compare before any field is read. The answer's encoder and decoder must keep
 * the same field order and widths.
 */
#include "net/ZSessionQuery.h"

#include <cstring>

#include "foundation/ZByteReader.h"

namespace zquery {
const uint8_t kApplicationGuid[kGuidSize] = {0x4b, 0x1e, 0x9a, 0x27, 0x6d, 0x3c, 0x4f, 0x80,
                                             0xa5, 0x12, 0xd8, 0x77, 0x0e, 0x61, 0xc3, 0x95};
} // namespace zquery

namespace {
const uint8_t kQueryMagic[4] = {'D', 'H', 'Q', '1'};
const uint8_t kAnswerMagic[4] = {'D', 'H', 'A', '1'};
} // namespace

size_t ZEncodeSessionQuery(uint8_t* out) {
    std::memcpy(out, kQueryMagic, 4);
    std::memcpy(out + 4, zquery::kApplicationGuid, zquery::kGuidSize);
    return zquery::kQuerySize;
}

bool ZIsSessionQuery(std::span<const uint8_t> bytes) {
    return bytes.size() == zquery::kQuerySize && std::memcmp(bytes.data(), kQueryMagic, 4) == 0 &&
           std::memcmp(bytes.data() + 4, zquery::kApplicationGuid, zquery::kGuidSize) == 0;
}

size_t ZEncodeSessionAnswer(const ZSessionAnswer& a, uint8_t* out) {
    // The header, fields and 199 name bytes fill 227 of the 228 bytes; the last stays zero from
    // here and ends the name.
    std::memset(out, 0, zquery::kAnswerSize);
    std::memcpy(out, kAnswerMagic, 4);
    std::memcpy(out + 4, zquery::kApplicationGuid, zquery::kGuidSize);
    uint8_t* p = out + 4 + zquery::kGuidSize;
    // Low byte first: port 28440 (0x6F18) goes out as 0x18, 0x6F.
    p[0] = static_cast<uint8_t>(a.gamePort);
    p[1] = static_cast<uint8_t>(a.gamePort >> 8);
    p[2] = a.players;
    p[3] = a.maxPlayers;
    for (int i = 0; i < 4; ++i)
        p[4 + i] = static_cast<uint8_t>(a.instance >> (8 * i));
    std::memcpy(p + 8, a.name, zquery::kNameSize - 1);
    return zquery::kAnswerSize;
}

bool ZDecodeSessionAnswer(std::span<const uint8_t> bytes, ZSessionAnswer& out) {
    if (bytes.size() != zquery::kAnswerSize || std::memcmp(bytes.data(), kAnswerMagic, 4) != 0 ||
        std::memcmp(bytes.data() + 4, zquery::kApplicationGuid, zquery::kGuidSize) != 0)
        return false;
    ZByteReader r(bytes);
    r.Skip(4 + zquery::kGuidSize);
    out.gamePort = r.U16();
    out.players = r.U8();
    out.maxPlayers = r.U8();
    out.instance = r.U32();
    r.Read(out.name, sizeof out.name);
    // The name comes from the network, so its end is forced whatever the sender put there.
    out.name[sizeof out.name - 1] = '\0';
    // A zero port is refused too, though out has been filled by then.
    return r.Ok() && out.gamePort != 0;
}

bool ZQueryLimiter::Allow(uint32_t senderAddress, uint32_t nowMs) {
    // The unsigned difference stays right when the clock wraps.
    if (nowMs - windowStart >= 1000) {
        windowStart = nowMs;
        inWindow = 0;
    }
    if (inWindow >= kPerSecond)
        return false;
    Seen* oldest = &seen[0];
    for (Seen& s : seen) {
        if (s.used && s.address == senderAddress) {
            // A refusal leaves the time alone: after an answer at 0, a query at 150 is refused and
            // one at 300 passes.
            if (nowMs - s.time < kPerSenderMs)
                return false;
            s.time = nowMs;
            ++inWindow;
            return true;
        }
        // Picks a free slot if there is one, otherwise the entry answered longest ago.
        if (!s.used || (oldest->used && nowMs - s.time > nowMs - oldest->time))
            oldest = &s;
    }
    *oldest = {senderAddress, nowMs, true};
    ++inWindow;
    return true;
}
