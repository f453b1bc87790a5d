#pragma once

#include <cstdint>
#include <memory>

#include "foundation/ZWindowFile.h"

// Opens a regular file read-only for byte access; -1 when it is missing or not a regular file.
int ZOpenDiskDescriptor(const char* path);

// A read-only descriptor used directly: every call goes to the operating system. Packs are read
// through one of these, in large pieces.
class ZRawFile final : public ZFile {
  public:
    explicit ZRawFile(int descriptor) : fd(descriptor) {}
    ~ZRawFile() override;
    ZRawFile(const ZRawFile&) = delete;
    ZRawFile& operator=(const ZRawFile&) = delete;

    int32_t Read(void* destination, int32_t count) override;
    int32_t GetChar() override;
    void Seek(int32_t offset, int32_t origin) override;
    int32_t Tell() override;

  private:
    int fd;
};

// A disk file read through a window of the caller's size.
class ZBufferedFile final : public ZWindowFile {
  public:
    // Takes the descriptor; the length is found once, the first window is filled at once.
    ZBufferedFile(int descriptor, int32_t length, int32_t windowSize);
    ~ZBufferedFile() override;
    ZBufferedFile(const ZBufferedFile&) = delete;
    ZBufferedFile& operator=(const ZBufferedFile&) = delete;

  protected:
    int32_t Fetch(int32_t offset, uint8_t* destination, int32_t count) override;

  private:
    int fd;
};

// The whole content in one block.
class ZMemFile final : public ZFile {
  public:
    ZMemFile(const void* data, int32_t size); // copies
    ZMemFile(std::unique_ptr<uint8_t[]> block, int32_t size);
    ZMemFile(const ZMemFile&) = delete;
    ZMemFile& operator=(const ZMemFile&) = delete;

    int32_t Read(void* destination, int32_t count) override;
    int32_t GetChar() override;
    // The position is set as asked; a position outside [0, size] reads as end of data.
    void Seek(int32_t offset, int32_t origin) override;
    int32_t Tell() override { return position; }

    const uint8_t* Data() const { return data.get(); }
    int32_t Size() const { return size; }

  private:
    std::unique_ptr<uint8_t[]> data;
    int32_t size;
    int32_t position = 0;
};
