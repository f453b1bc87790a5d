/*
 * Implements the disk and memory streams behind the common file interface. The raw file uses the
 * descriptor's own position, the buffered file fetches windows at explicit offsets, and the memory
 * file indexes a block it owns. Both disk classes close their descriptor on destruction and share
 * one read loop.
 */
#include "foundation/ZDiskFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int ZOpenDiskDescriptor(const char* path) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    // A folder opens read-only too, but it is not a file of the game.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

namespace {

// read() that retries interrupted and partial reads until count bytes or the end.
int32_t ReadFully(int fd, uint8_t* destination, int32_t count, off_t at, bool positioned) {
    // If 10 bytes are wanted and 4 arrive, the next pass asks for 6, placed 4 further on. An error
    // after some bytes still returns the bytes already read.
    int32_t done = 0;
    while (done < count) {
        ssize_t n =
            positioned ? pread(fd, destination + done, static_cast<size_t>(count - done), at + done)
                       : read(fd, destination + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

} // namespace

ZRawFile::~ZRawFile() {
    if (fd >= 0)
        close(fd);
}

int32_t ZRawFile::Read(void* destination, int32_t count) {
    if (count <= 0)
        return 0;
    return ReadFully(fd, static_cast<uint8_t*>(destination), count, 0, false);
}

int32_t ZRawFile::GetChar() {
    uint8_t byte = 0;
    return Read(&byte, 1) == 1 ? byte : -1;
}

void ZRawFile::Seek(int32_t offset, int32_t origin) {
    // The current position must be taken first, because finding the end moves the descriptor
    // there.
    off_t here = lseek(fd, 0, SEEK_CUR);
    off_t end = lseek(fd, 0, SEEK_END);
    if (here < 0 || end < 0)
        return;
    int64_t base = origin == 1 ? here : origin == 2 ? end : 0;
    // At position 90 of 100 bytes, a relative seek by 20 gives 110 and lands on 100.
    lseek(fd, static_cast<off_t>(std::clamp<int64_t>(base + offset, 0, end)), SEEK_SET);
}

int32_t ZRawFile::Tell() {
    off_t here = lseek(fd, 0, SEEK_CUR);
    return here < 0 ? 0 : static_cast<int32_t>(std::min<off_t>(here, INT32_MAX));
}

ZBufferedFile::ZBufferedFile(int descriptor, int32_t length, int32_t windowSize)
    : ZWindowFile(length, windowSize), fd(descriptor) {
    // Done here because a virtual call from the base constructor would not reach this class's
    // Fetch.
    FillFrom(0);
}

ZBufferedFile::~ZBufferedFile() {
    if (fd >= 0)
        close(fd);
}

int32_t ZBufferedFile::Fetch(int32_t offset, uint8_t* destination, int32_t count) {
    // Positioned reads leave the descriptor's own offset unchanged.
    return ReadFully(fd, destination, count, offset, true);
}

// At least one byte is allocated, so Data() is not null even for an empty or negative size.
ZMemFile::ZMemFile(const void* source, int32_t bytes)
    : data(new uint8_t[static_cast<size_t>(std::max(bytes, 1))]), size(std::max(bytes, 0)) {
    if (size > 0)
        std::memcpy(data.get(), source, static_cast<size_t>(size));
}

// Takes over the block without copying, so it must hold at least the given number of bytes.
ZMemFile::ZMemFile(std::unique_ptr<uint8_t[]> block, int32_t bytes)
    : data(std::move(block)), size(std::max(bytes, 0)) {}

int32_t ZMemFile::Read(void* destination, int32_t count) {
    if (count <= 0 || position < 0 || position >= size)
        return 0;
    int32_t run = std::min(count, size - position);
    std::memcpy(destination, data.get() + position, static_cast<size_t>(run));
    position += run;
    return run;
}

int32_t ZMemFile::GetChar() {
    if (position < 0 || position >= size)
        return -1;
    return data[position++];
}

void ZMemFile::Seek(int32_t offset, int32_t origin) {
    int64_t target = offset;
    if (origin == 1)
        target = int64_t(position) + offset;
    else if (origin == 2)
        target = int64_t(size) + offset;
    // With 10 bytes, seeking -20 from the end stores -10, and reads then return nothing. The
    // 64-bit sum keeps extreme offsets from overflowing.
    position = static_cast<int32_t>(std::clamp<int64_t>(target, INT32_MIN, INT32_MAX));
}
