#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The four application messages exchanged between players. Each travels as one datagram of a
// fixed size whose first byte is its type; multi-byte fields are little-endian and reserved
// bytes are sent as 0 and never read.
namespace znet {

constexpr uint8_t kTypeChat = 1;
constexpr uint8_t kTypeState = 2;
constexpr uint8_t kTypeEvent = 3;
constexpr uint8_t kTypePlayer = 4;

constexpr size_t kChatSize = 152;
constexpr size_t kStateSize = 36;
constexpr size_t kEventSize = 20;
constexpr size_t kPlayerSize = 52;
constexpr size_t kLargestMessage = kChatSize;

// Text fields with their terminators.
constexpr size_t kChatTextSize = 150;  // 149 bytes of text
constexpr size_t kPlayerNameSize = 32; // 31 bytes of name

// Player message kinds.
constexpr uint8_t kPlayerInSession = 0x20;
constexpr uint8_t kPlayerLeft = 0x21;

// Event kinds the transport itself treats specially.
constexpr uint8_t kEventPlay = 18;
constexpr uint8_t kEventPing = 48;
constexpr uint8_t kEventPong = 49;
constexpr uint8_t kEventPlayerIn = 32; // event kinds sharing the player kinds' numbers
constexpr uint8_t kEventPlayerOut = 33;
constexpr uint8_t kEventTimeRequest = 254;
constexpr uint8_t kEventTimeSync = 255;

constexpr int32_t kQueueSize = 64;
constexpr int32_t kMaxPlayers = 16;

} // namespace znet

struct ZNetEvent {
    uint8_t type = znet::kTypeEvent;
    uint32_t target = 0;
    uint32_t sender = 0;
    uint8_t kind = 0;
    uint32_t time = 0;
};

struct ZNetChat {
    uint8_t type = znet::kTypeChat;
    uint8_t reserved = 0;
    char text[znet::kChatTextSize] = {};
};

struct ZNetState {
    uint8_t type = znet::kTypeState;
    uint32_t sender = 0;
    uint32_t time = 0;
    float position[3] = {};
    float velocity[3] = {};
};

struct ZNetPlayer {
    uint8_t type = znet::kTypePlayer;
    uint8_t remote = 0;
    uint8_t host = 0;
    uint8_t kind = 0;
    uint32_t id = 0;
    char name[znet::kPlayerNameSize] = {};
    uint32_t reserved[3] = {};
};

// One decoded message: the type says which member holds it.
struct ZNetMessage {
    uint8_t type = 0;
    ZNetEvent event;
    ZNetChat chat;
    ZNetState state;
    ZNetPlayer player;
};

// Encoders write exactly the message's size into out (which must hold kLargestMessage bytes)
// and return that size.
size_t ZEncodeNetMessage(const ZNetEvent& m, uint8_t* out);
size_t ZEncodeNetMessage(const ZNetChat& m, uint8_t* out);
size_t ZEncodeNetMessage(const ZNetState& m, uint8_t* out);
size_t ZEncodeNetMessage(const ZNetPlayer& m, uint8_t* out);

// Decodes a received datagram. A datagram whose length is not exactly its type's size, or of an
// unknown type, is refused (false). Text fields always come out terminated, the last byte of
// each field forced to NUL.
bool ZDecodeNetMessage(std::span<const uint8_t> bytes, ZNetMessage& out);
