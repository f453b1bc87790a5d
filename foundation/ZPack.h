#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "foundation/ZFile.h"
#include "foundation/ZWindowFile.h"

// One directory record of a mounted pack.
struct ZPackEntry {
    enum Method : uint8_t { Stored = 0, Lz = 1 };
    // Why a record that the directory holds cannot be opened.
    enum Damage : uint8_t { None = 0, UnknownMethod, DataOutside, LengthBeyondData };

    uint8_t method;         // as stored; only Stored and Lz are visible
    uint8_t damage;         // None for an entry ZOpenFile can open
    int32_t dataOffset;     // absolute offset of the data in the pack
    int32_t storedLength;   // bytes of data in the pack
    int32_t unpackedLength; // content length (for Lz, bounded by what the data can decode to)
    int32_t declaredLength; // unpackedLength as the directory gave it
    const char* name;       // always terminated

    // A record whose length only exceeds what its data can hold is still opened, with the
    // length bounded; reads of it stop where the data ends.
    bool Visible() const { return damage == None || damage == LengthBeyondData; }
};

// One mounted pack: its stream, shared by every member stream under the busy lock.
class ZPack {
  public:
    ZPack(std::unique_ptr<ZFile> stream, int32_t entryCount);
    ~ZPack();
    ZPack(const ZPack&) = delete;
    ZPack& operator=(const ZPack&) = delete;

    // Reads count bytes at an absolute pack offset; returns the bytes read.
    int32_t ReadAt(int32_t offset, uint8_t* destination, int32_t count);

    int32_t EntryCount() const { return entryCount; }
    const ZPackEntry& Entry(int32_t index) const { return entries[index]; }
    ZPack* Previous() const { return previous; }

  private:
    friend bool ZMountPackStream(std::unique_ptr<ZFile> stream);

    std::unique_ptr<ZFile> stream;
    int32_t currentOffset = -1; // where the last member read left the stream
    int32_t entryCount;
    std::unique_ptr<ZPackEntry[]> entries;
    std::unique_ptr<char[]> names;
    std::mutex busy;
    ZPack* previous = nullptr;
};

// Mounts a pack read from a stream (taking it over); false, and the stream destroyed, when the
// stream does not hold a sound pack.
bool ZMountPackStream(std::unique_ptr<ZFile> stream);

// The most recently mounted pack; walk on with Previous().
ZPack* ZMountedPacks();

// Opens one entry of a pack (null for an entry that is not visible).
std::unique_ptr<ZFile> ZOpenPackEntry(ZPack* pack, int32_t index, int32_t bufferSize);

// Looks a path up in the mounted packs (newest first, ASCII case ignored); null when absent.
std::unique_ptr<ZFile> ZOpenPackMember(const char* path, int32_t bufferSize);

// The most bytes that storedLength bytes of LZ data can decode to: a group of a flag byte and
// eight two-byte copies (17 bytes) yields 8 x 17 = 136.
int64_t ZLzMaxUnpacked(int64_t storedLength);

// An entry stored as is.
class ZPackFile final : public ZWindowFile {
  public:
    ZPackFile(ZPack* pack, const ZPackEntry& entry, int32_t windowSize);

  protected:
    int32_t Fetch(int32_t offset, uint8_t* destination, int32_t count) override;

  private:
    ZPack* pack;
    int32_t dataOffset;
};

// An LZ-compressed entry. The content is decoded into one straight buffer behind which the
// last kHistory bytes (the history window that copies read from) always stay; when the buffer
// is full its last kHistory bytes move to its front. Decoding runs many flag groups at a time.
class ZPackLzFile final : public ZFile {
  public:
    static constexpr int32_t kHistory = 8192;
    static constexpr int32_t kSpan = 65536; // decoded bytes held beyond the history

    ZPackLzFile(ZPack* pack, const ZPackEntry& entry, int32_t windowSize);

    int32_t Read(void* destination, int32_t count) override;
    int32_t GetChar() override {
        if (handed == decoded && !Decode(kSpan))
            return -1;
        return Held(handed++);
    }
    void Seek(int32_t offset, int32_t origin) override;
    int32_t Tell() override { return handed; }

    int32_t Length() const { return unpackedLength; }
    // True once decoding ran out of data before the content length.
    bool Truncated() const { return exhausted && decoded < unpackedLength; }

  private:
    // Decodes whole groups until at least `want` more bytes are decoded, the buffer is full or
    // the content ends; false when nothing was decoded.
    bool Decode(int32_t want);
    bool DecodeSlowGroup();
    void Restart();
    // The decoded byte at content position p (one the buffer holds).
    uint8_t Held(int32_t p) const { return buffer[end - (decoded - p)]; }

    ZPackFile packed;
    int32_t unpackedLength;
    int32_t handed = 0;  // bytes given to the caller (the position)
    int32_t decoded = 0; // bytes decoded so far
    int32_t end;         // buffer index of the byte after the last decoded one
    bool exhausted = false;
    std::unique_ptr<uint8_t[]> buffer;
};
