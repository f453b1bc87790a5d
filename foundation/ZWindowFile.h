#pragma once

#include <cstdint>
#include <memory>

#include "foundation/ZFile.h"

// A stream over a contiguous range of some underlying data, read through a window buffer. The
// window holds the bytes [windowStart, windowEnd) of the range; readPos indexes into it. Derived
// streams only say how a piece of the range is fetched.
class ZWindowFile : public ZFile {
  public:
    int32_t Read(void* destination, int32_t count) override;
    int32_t GetChar() override;
    void Seek(int32_t offset, int32_t origin) override;
    int32_t Tell() override;

    int32_t Length() const { return length; }

    // GetChar without the virtual call, for readers that sit on top of this stream.
    int32_t NextByte() {
        if (readPos < filled)
            return buffer[readPos++];
        return Refill() ? buffer[readPos++] : -1;
    }

    // The bytes of the window not yet read (possibly none) and how many; Skip consumes them.
    const uint8_t* Peek(int32_t* available) const {
        *available = filled - readPos;
        return buffer.get() + readPos;
    }
    void Skip(int32_t count) { readPos += count; }

  protected:
    // length: bytes in the range; windowSize: the caller's window (at least one byte is used).
    ZWindowFile(int32_t length, int32_t windowSize);
    // Copies count bytes from range offset `offset` into destination; returns the bytes copied.
    virtual int32_t Fetch(int32_t offset, uint8_t* destination, int32_t count) = 0;
    // Fills the window from range offset `at` (at most the window size). False when nothing
    // could be read.
    bool FillFrom(int32_t at);

  private:
    bool Refill() { return windowEnd < length && FillFrom(windowEnd); }

    int32_t length;
    int32_t windowSize;
    std::unique_ptr<uint8_t[]> buffer;
    int32_t windowStart = 0;
    int32_t windowEnd = 0;
    int32_t filled = 0; // valid bytes in the window (windowEnd - windowStart)
    int32_t readPos = 0;
};

// Target of a Seek, computed without overflow and clamped to [0, length].
int32_t ZSeekTarget(int64_t current, int64_t length, int32_t offset, int32_t origin);
