/*
 * Turns the four message structs into fixed byte layouts and back. The encoders write through a
 * small cursor whose buffer is zeroed first, so bytes they step over go out as 0. The decoder
 * picks a branch by the first byte and compares the length with that type's size before it reads a
 * field. Encoder and decoder walk the fields in the same order, so a layout change must touch both
 * of them and the size constant together.
 */
#include "net/ZNetMessages.h"

#include <cstring>

#include "foundation/ZByteReader.h"

namespace {

// Little-endian writer over a fixed message buffer; the callers size it by the message.
class Writer {
  public:
    // Zeroing up front is what lets Skip just move the cursor. The cursor is not compared with
    // size, so an encoder's fields must add up to its message size.
    explicit Writer(uint8_t* out, size_t size) : out(out) { std::memset(out, 0, size); }
    void U8(uint8_t v) { out[at++] = v; }
    void U32(uint32_t v) {
        // Lowest byte first, whatever the machine's own order: 0x01020304 goes out as 04 03 02 01.
        for (int i = 0; i < 4; ++i)
            out[at++] = static_cast<uint8_t>(v >> (8 * i));
    }
    void F32(float f) {
        uint32_t v;
        std::memcpy(&v, &f, sizeof v);
        U32(v);
    }
    void Bytes(const void* p, size_t n) {
        std::memcpy(out + at, p, n);
        at += n;
    }
    void Skip(size_t n) { at += n; }

  private:
    uint8_t* out;
    size_t at = 0;
};

void Terminate(char* field, size_t size) {
    field[size - 1] = '\0';
}

} // namespace

size_t ZEncodeNetMessage(const ZNetEvent& m, uint8_t* out) {
    // Type at 0, target at 4, sender at 8, kind at 12 and time at 16, which makes 20 bytes.
    Writer w(out, znet::kEventSize);
    w.U8(znet::kTypeEvent);
    w.Skip(3);
    w.U32(m.target);
    w.U32(m.sender);
    w.U8(m.kind);
    w.Skip(3);
    w.U32(m.time);
    return znet::kEventSize;
}

size_t ZEncodeNetMessage(const ZNetChat& m, uint8_t* out) {
    Writer w(out, znet::kChatSize);
    w.U8(znet::kTypeChat);
    w.Skip(1);
    w.Bytes(m.text, sizeof m.text);
    // The text fills bytes 2 to 151, so this overwrites its last byte: a text without a terminator
    // loses its 150th byte.
    out[znet::kChatSize - 1] = 0;
    return znet::kChatSize;
}

size_t ZEncodeNetMessage(const ZNetState& m, uint8_t* out) {
    Writer w(out, znet::kStateSize);
    w.U8(znet::kTypeState);
    w.Skip(3);
    w.U32(m.sender);
    w.U32(m.time);
    for (float f : m.position)
        w.F32(f);
    for (float f : m.velocity)
        w.F32(f);
    return znet::kStateSize;
}

size_t ZEncodeNetMessage(const ZNetPlayer& m, uint8_t* out) {
    Writer w(out, znet::kPlayerSize);
    w.U8(znet::kTypePlayer);
    w.U8(m.remote);
    w.U8(m.host);
    w.U8(m.kind);
    w.U32(m.id);
    w.Bytes(m.name, sizeof m.name);
    // The name starts after four single bytes and the id, at 8, and its last byte is at 8 + 32 - 1
    // = 39.
    out[8 + znet::kPlayerNameSize - 1] = 0;
    for (uint32_t v : m.reserved)
        w.U32(v);
    return znet::kPlayerSize;
}

bool ZDecodeNetMessage(std::span<const uint8_t> bytes, ZNetMessage& out) {
    if (bytes.empty())
        return false;
    ZByteReader r(bytes);
    // The type is stored before the size is checked, so after a false result out.type may already
    // be set and must not be used.
    out.type = r.U8();
    switch (out.type) {
        case znet::kTypeChat:
            if (bytes.size() != znet::kChatSize)
                return false;
            out.chat.type = out.type;
            out.chat.reserved = r.U8();
            r.Read(out.chat.text, sizeof out.chat.text);
            Terminate(out.chat.text, sizeof out.chat.text);
            break;
        case znet::kTypeState:
            if (bytes.size() != znet::kStateSize)
                return false;
            out.state.type = out.type;
            r.Skip(3);
            out.state.sender = r.U32();
            out.state.time = r.U32();
            for (float& f : out.state.position)
                f = r.F32();
            for (float& f : out.state.velocity)
                f = r.F32();
            break;
        case znet::kTypeEvent:
            if (bytes.size() != znet::kEventSize)
                return false;
            out.event.type = out.type;
            r.Skip(3);
            out.event.target = r.U32();
            out.event.sender = r.U32();
            out.event.kind = r.U8();
            r.Skip(3);
            out.event.time = r.U32();
            break;
        case znet::kTypePlayer:
            if (bytes.size() != znet::kPlayerSize)
                return false;
            out.player.type = out.type;
            out.player.remote = r.U8();
            out.player.host = r.U8();
            out.player.kind = r.U8();
            out.player.id = r.U32();
            r.Read(out.player.name, sizeof out.player.name);
            Terminate(out.player.name, sizeof out.player.name);
            for (uint32_t& v : out.player.reserved)
                v = r.U32();
            break;
        default:
            return false;
    }
    return r.Ok();
}
