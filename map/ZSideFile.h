#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/ZByteReader.h"

// The byte layer of the map's side files (".nlf", ".lts", ".lsf", ".wyp"): the engine's own
// little-endian records, written by the side-file tool and read back when they match the map.

// A whole side file in memory, read through a bounded reader. After the first read that does
// not fit every read gives zero, so a count read after a failure is never used.
class ZSideFileReader {
  public:
    explicit ZSideFileReader(const std::string& path);
    ZSideFileReader(const ZSideFileReader&) = delete;
    ZSideFileReader& operator=(const ZSideFileReader&) = delete;
    bool Present() const { return present; }
    bool Ok() const { return reader.Ok(); }
    bool AtEnd() const { return reader.Remaining() == 0; }
    size_t Left() const { return reader.Remaining(); }

    int32_t I32() { return reader.Ok() ? reader.I32() : 0; }
    int16_t I16() { return reader.Ok() ? reader.I16() : 0; }
    float F32() { return reader.Ok() ? reader.F32() : 0.0f; }
    uint8_t U8() { return reader.Ok() ? reader.U8() : 0; }
    // A NUL-terminated text inside the file.
    std::string Text();

  private:
    std::vector<uint8_t> bytes;
    ZByteReader reader;
    bool present = false;
};

class ZSideFileWriter {
  public:
    template <typename T> void Put(T v) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        bytes.insert(bytes.end(), p, p + sizeof(T));
    }
    void Text(const char* s) { bytes.insert(bytes.end(), s, s + std::strlen(s) + 1); }
    // The whole file or nothing.
    bool Save(const std::string& path) const;

  private:
    std::vector<uint8_t> bytes;
};
