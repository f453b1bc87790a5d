#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// Read-only byte stream. Every data file of the game is read through one of these, whether it
// lies on disk or inside a mounted pack. Slot order is fixed: destructor, Read, GetChar, Seek,
// Tell.
class ZFile {
  public:
    virtual ~ZFile() = default;
    // Copies up to count bytes; returns how many were copied (fewer at end of data).
    virtual int32_t Read(void* destination, int32_t count) = 0;
    // Next byte as 0..255, or -1 at end of data.
    virtual int32_t GetChar() = 0;
    // origin: 0 from the start, 1 from the current position, 2 from the end.
    virtual void Seek(int32_t offset, int32_t origin) = 0;
    virtual int32_t Tell() = 0;
};

// The read window every loader of the game asks for: text is read byte by byte through it.
constexpr int32_t kFileReadBlock = 131072;

// Opens a path relative to the current directory: disk first, then the mounted packs (newest
// first, names compared ignoring ASCII case). bufferSize is the read window (the game passes
// kFileReadBlock); a negative size reads the whole content into memory. Returns null when not
// found.
std::unique_ptr<ZFile> ZOpenFile(const char* path, int32_t bufferSize);

// What ZReadWholeFile found.
enum class ZWholeFile { Read, Missing, TooLarge, Unreadable };

// Reads a whole file, opened as ZOpenFile opens it, into bytes. A file over maxBytes is refused
// before anything is allocated; bytes is empty unless the result is Read.
ZWholeFile ZReadWholeFile(const char* path, size_t maxBytes, std::vector<uint8_t>& bytes);

// Mounts a ".nop" pack. A pack that cannot be opened or does not hold together is not mounted.
void ZMountPack(const char* path);

// Releases every mounted pack; streams opened from packs must be destroyed before.
void ZUnmountPacks();
