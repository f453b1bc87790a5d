#include "foundation/ZFile.h"

#include <climits>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>

#include "foundation/ZDiskFile.h"
#include "foundation/ZPack.h"

namespace {

// Paths in data may be written with either separator; the file system wants "/".
std::string DiskPath(const char* path) {
    std::string disk(path);
    for (char& c : disk)
        if (c == '\\')
            c = '/';
    return disk;
}

std::unique_ptr<ZFile> OpenOnDisk(const char* path, int32_t bufferSize) {
    int fd = ZOpenDiskDescriptor(DiskPath(path).c_str());
    if (fd < 0)
        return nullptr;
    struct stat st {};
    fstat(fd, &st);
    // The stream's offsets are 32-bit: a larger file is read up to that bound.
    int64_t size = st.st_size > INT32_MAX ? INT32_MAX : st.st_size;
    return std::make_unique<ZBufferedFile>(fd, static_cast<int32_t>(size), bufferSize);
}

// Every stream ZOpenFile makes knows its length; asking it spares a full decode of a
// compressed member just to learn its size.
int32_t StreamLength(ZFile* file) {
    if (auto* windowed = dynamic_cast<ZWindowFile*>(file))
        return windowed->Length();
    if (auto* lz = dynamic_cast<ZPackLzFile*>(file))
        return lz->Length();
    file->Seek(0, 2);
    int32_t size = file->Tell();
    file->Seek(0, 0);
    return size;
}

} // namespace

std::unique_ptr<ZFile> ZOpenFile(const char* path, int32_t bufferSize) {
    if (!path || !*path)
        return nullptr;
    if (bufferSize < 0) {
        std::unique_ptr<ZFile> inner = ZOpenFile(path, kFileReadBlock);
        if (!inner)
            return nullptr;
        int32_t size = StreamLength(inner.get());
        // A content too large for memory is reported like a missing file.
        std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[static_cast<size_t>(size) + 1]);
        if (!block)
            return nullptr;
        int32_t got = inner->Read(block.get(), size);
        return std::make_unique<ZMemFile>(std::move(block), got);
    }
    if (std::unique_ptr<ZFile> disk = OpenOnDisk(path, bufferSize))
        return disk;
    return ZOpenPackMember(path, bufferSize);
}
