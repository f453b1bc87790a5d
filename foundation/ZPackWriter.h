#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// LZ-compresses bytes in the pack format: flag groups of eight tokens (bit clear: one literal
// byte; bit set: a little-endian word of a 12-bit distance and a 4-bit length - 2). The parse is
// the cheapest one in bits over the longest match at every position.
std::vector<uint8_t> ZLzCompress(const uint8_t* data, size_t size);

// Builds a ".nop" pack in memory: member data, then the directory, then the trailer.
class ZPackWriter {
  public:
    // Adds a member, LZ-compressed unless that does not make it smaller. False when the name
    // does not fit a directory record (1 to 255 bytes) or the pack would pass 2 GiB.
    bool Add(const std::string& name, const uint8_t* data, size_t size);
    // Adds a record exactly as given (for building unusual packs).
    bool AddRecord(const std::string& name, uint8_t method, const std::vector<uint8_t>& stored,
                   int32_t unpackedLength);

    const std::vector<uint8_t>& Finish();
    bool WriteTo(const std::string& path);

  private:
    struct Record {
        std::string name;
        uint8_t method;
        int32_t dataOffset;
        int32_t storedLength;
        int32_t unpackedLength;
    };
    std::vector<Record> records;
    std::vector<uint8_t> bytes;
    bool finished = false;
};
