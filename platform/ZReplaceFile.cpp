/*
 * Replaces a file's content through a temporary file beside it and reports a failure as text. The
 * steps run in a fixed order of write, flush, close and rename, and a failure in any of them
 * leaves the old file in place. Calls for the same path must not overlap, since they share one
 * temporary name.
 */
#include "platform/ZReplaceFile.h"

#include "foundation/ZFileLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/ZDirectory.h"

namespace {

bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Returns false so that callers can return its result directly; an error of 0 is reported as EIO.
bool Fail(std::string* reason, const std::string& what, int error) {
    if (reason)
        *reason = ZFullPath(what) + ": " + std::strerror(error ? error : EIO);
    return false;
}

} // namespace

bool ZReplaceFile(const std::string& path, const ZFilePiece* pieces, int count,
                  std::string* reason) {
    ZLogFileEvent(ZFileEvent::Write, path.c_str());
    const std::string temporary = path + ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return Fail(reason, temporary, errno);
    bool ok = true;
    for (int i = 0; i < count && ok; ++i)
        ok = WriteAll(fd, pieces[i].data, pieces[i].size);
    if (ok && ::fsync(fd) != 0)
        ok = false;
    // Kept now because close and unlink may change errno; the first failure is the one reported.
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return Fail(reason, temporary, saved);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        saved = errno;
        ::unlink(temporary.c_str());
        return Fail(reason, path, saved);
    }
    const size_t slash = path.rfind('/');
    // Keeping the slash makes "/a" give "/" instead of an empty name.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place, so a folder that cannot be opened does not turn success
    // into failure.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}
