#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

// A little-endian reader over a bounded byte span. Every read is checked against the end: a read
// that does not fit returns zero (or copies nothing), leaves the position where it was and marks
// the reader failed, so a loader can read a whole record and test Ok() once.
class ZByteReader {
  public:
    ZByteReader() = default;
    explicit ZByteReader(std::span<const uint8_t> bytes) : data(bytes) {}
    ZByteReader(const void* bytes, size_t size)
        : data(static_cast<const uint8_t*>(bytes), bytes ? size : 0) {}

    bool Ok() const { return ok; }
    size_t Size() const { return data.size(); }
    size_t Position() const { return position; }
    size_t Remaining() const { return data.size() - position; }
    bool Fits(size_t count) const { return count <= Remaining(); }
    std::span<const uint8_t> Bytes() const { return data; }

    // Moves to an absolute position; past the end fails and stays put.
    bool Seek(size_t offset) {
        if (offset > data.size())
            return Fail();
        position = offset;
        return true;
    }
    bool Skip(size_t count) {
        if (!Fits(count))
            return Fail();
        position += count;
        return true;
    }

    uint8_t U8() {
        uint8_t v = 0;
        Take(&v, 1);
        return v;
    }
    uint16_t U16() {
        uint8_t b[2] = {};
        Take(b, 2);
        return static_cast<uint16_t>(b[0] | (b[1] << 8));
    }
    uint32_t U32() {
        uint8_t b[4] = {};
        Take(b, 4);
        return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
               (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
    }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32() {
        uint32_t bits = U32();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }

    // Reads at an absolute offset, leaving the position where it is; a read that does not fit
    // returns zero and marks the reader failed, as the others do. For fixed-layout records.
    uint8_t U8At(size_t offset) { return At(offset, &ZByteReader::U8); }
    uint16_t U16At(size_t offset) { return At(offset, &ZByteReader::U16); }
    uint32_t U32At(size_t offset) { return At(offset, &ZByteReader::U32); }
    int16_t I16At(size_t offset) { return At(offset, &ZByteReader::I16); }
    int32_t I32At(size_t offset) { return At(offset, &ZByteReader::I32); }
    float F32At(size_t offset) { return At(offset, &ZByteReader::F32); }

    // Copies count bytes out, or nothing (the destination zeroed) when they do not fit.
    bool Read(void* destination, size_t count) { return Take(destination, count); }

    // The next count bytes as a span without copying; empty when they do not fit.
    std::span<const uint8_t> Span(size_t count) {
        if (!Fits(count)) {
            Fail();
            return {};
        }
        auto s = data.subspan(position, count);
        position += count;
        return s;
    }

    // A sub-reader over [offset, offset + count) of the whole span, independent of the position.
    ZByteReader Range(size_t offset, size_t count) const {
        if (offset > data.size() || count > data.size() - offset)
            return ZByteReader(std::span<const uint8_t>{}).Failed();
        return ZByteReader(data.subspan(offset, count));
    }

  private:
    bool Fail() {
        ok = false;
        return false;
    }
    ZByteReader Failed() {
        ok = false;
        return *this;
    }
    template <typename T> T At(size_t offset, T (ZByteReader::*read)()) {
        const size_t keep = position;
        if (!Seek(offset))
            return T{};
        T v = (this->*read)();
        position = keep;
        return v;
    }
    bool Take(void* destination, size_t count) {
        if (!Fits(count)) {
            if (destination && count)
                std::memset(destination, 0, count);
            return Fail();
        }
        if (count)
            std::memcpy(destination, data.data() + position, count);
        position += count;
        return true;
    }

    std::span<const uint8_t> data;
    size_t position = 0;
    bool ok = true;
};
