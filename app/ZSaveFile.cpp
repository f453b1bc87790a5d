#include "app/ZSaveFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/ZFile.h"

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

std::string Folder(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

bool ZWriteSaveFile(const char* path, const char* text, size_t length, std::string& reason) {
    if (!path || !text) {
        reason = "no file or text";
        return false;
    }
    if (length + 1 > kSaveTextCapacity) {
        reason = "the saved game is larger than 1 MiB";
        return false;
    }
    const std::string target = path;
    const std::string folder = Folder(target);
    if (!folder.empty() && ::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        reason = folder + ": " + std::strerror(errno);
        return false;
    }
    const std::string temporary = target + ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        reason = temporary + ": " + std::strerror(errno);
        return false;
    }
    char description[kSaveDescriptionSize] = {};
    std::memcpy(description, "unknown", 7);
    bool ok = WriteAll(fd, description, sizeof description) && WriteAll(fd, text, length) &&
              WriteAll(fd, "", 1);
    if (ok && ::fsync(fd) != 0)
        ok = false;
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        reason = temporary + ": " + std::strerror(saved ? saved : EIO);
        return false;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        reason = target + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool ZReadSaveFile(const char* path, std::vector<char>& text, std::string& reason) {
    std::unique_ptr<ZFile> file(path ? ZOpenFile(path, 131072) : nullptr);
    if (!file) {
        reason = std::string(path ? path : "") + ": cannot be opened";
        return false;
    }
    file->Seek(0, 2);
    const int64_t size = file->Tell();
    file->Seek(0, 0);
    if (size < static_cast<int64_t>(kSaveDescriptionSize) + 1) {
        reason = std::string(path) + ": too short for a saved game";
        return false;
    }
    const int64_t textSize = size - static_cast<int64_t>(kSaveDescriptionSize);
    if (textSize > static_cast<int64_t>(kSaveTextCapacity)) {
        reason = std::string(path) + ": larger than a saved game can be";
        return false;
    }
    char description[kSaveDescriptionSize];
    std::vector<char> buffer(static_cast<size_t>(textSize) + 1);
    if (file->Read(description, sizeof description) != static_cast<int32_t>(sizeof description) ||
        file->Read(buffer.data(), static_cast<int32_t>(textSize)) !=
            static_cast<int32_t>(textSize)) {
        reason = std::string(path) + ": cut short while reading";
        return false;
    }
    buffer[static_cast<size_t>(textSize)] = '\0';
    text.swap(buffer);
    return true;
}
