/*
 * Turns a path into a readable stream, trying the disk first and the mounted packs after it.
 * ZOpenFile asks for the candidate disk paths, takes the first that opens, and otherwise looks for
 * a pack member of that name. With a negative buffer size it calls itself for a windowed stream
 * and copies the content into a memory stream. ZReadWholeFile builds on that form and sorts the
 * outcome into a ZWholeFile result.
 */
#include "foundation/ZFile.h"

#include <climits>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "foundation/ZDiskFile.h"
#include "foundation/ZFileLog.h"
#include "foundation/ZPack.h"
#include "foundation/ZReadOrder.h"

namespace {

std::unique_ptr<ZFile> OpenOnDisk(const std::string& path, int32_t bufferSize) {
    int fd = ZOpenDiskDescriptor(path.c_str());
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
    // Measuring this way leaves the stream at its start, so it suits only a stream nobody has
    // begun to read.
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
        // The inner call logs the event, so this branch logs nothing and one open gives one
        // record.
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
    std::vector<std::string> candidates;
    // A false result ends the search here: the packs are not asked for such a path.
    if (!ZDiskCandidates(path, candidates)) {
        ZLogFileEvent(ZFileEvent::Missing, path);
        return nullptr;
    }
    for (const std::string& candidate : candidates)
        if (std::unique_ptr<ZFile> disk = OpenOnDisk(candidate, bufferSize)) {
            ZLogFileEvent(ZFileEvent::Disk, candidate.c_str());
            return disk;
        }
    std::unique_ptr<ZFile> member = ZOpenPackMember(path, bufferSize);
    ZLogFileEvent(member ? ZFileEvent::Pack : ZFileEvent::Missing, path);
    return member;
}

ZWholeFile ZReadWholeFile(const char* path, size_t maxBytes, std::vector<uint8_t>& bytes) {
    bytes.clear();
    std::unique_ptr<ZFile> file(path ? ZOpenFile(path, -1) : nullptr);
    if (!file)
        return ZWholeFile::Missing;
    file->Seek(0, 2);
    const int64_t length = file->Tell();
    file->Seek(0, 0);
    if (length < 0)
        return ZWholeFile::Unreadable;
    if (static_cast<uint64_t>(length) > maxBytes || length > INT32_MAX)
        return ZWholeFile::TooLarge;
    bytes.resize(static_cast<size_t>(length));
    // An empty file skips the read and still gives Read, so callers must tell it from a missing
    // one by the result, not by bytes being empty.
    if (!bytes.empty() &&
        file->Read(bytes.data(), static_cast<int32_t>(length)) != static_cast<int32_t>(length)) {
        bytes.clear();
        return ZWholeFile::Unreadable;
    }
    return ZWholeFile::Read;
}
