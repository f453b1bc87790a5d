#include "foundation/ZFile.h"

#include <climits>
#include <memory>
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

ZFile* OpenOnDisk(const char* path, int32_t bufferSize) {
    int fd = ZOpenDiskDescriptor(DiskPath(path).c_str());
    if (fd < 0)
        return nullptr;
    struct stat st {};
    fstat(fd, &st);
    // The stream's offsets are 32-bit: a larger file is read up to that bound.
    int64_t size = st.st_size > INT32_MAX ? INT32_MAX : st.st_size;
    return new ZBufferedFile(fd, static_cast<int32_t>(size), bufferSize);
}

} // namespace

ZFile* ZOpenFile(const char* path, int32_t bufferSize) {
    if (!path || !*path)
        return nullptr;
    if (bufferSize < 0) {
        ZFile* inner = ZOpenFile(path, 131072);
        if (!inner)
            return nullptr;
        inner->Seek(0, 2);
        int32_t size = inner->Tell();
        inner->Seek(0, 0);
        std::unique_ptr<uint8_t[]> block(new uint8_t[static_cast<size_t>(size) + 1]);
        int32_t got = inner->Read(block.get(), size);
        delete inner;
        return new ZMemFile(std::move(block), got);
    }
    if (ZFile* disk = OpenOnDisk(path, bufferSize))
        return disk;
    return ZOpenPackMember(path, bufferSize);
}
