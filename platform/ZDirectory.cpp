/*
 * Lists a folder's regular files in a fixed order, and makes or enters folders, turning errno into
 * a text for the caller.
 */
#include "platform/ZDirectory.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

std::vector<std::string> ZListFiles(const char* folder, const char* suffix) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder && *folder ? folder : ".");
    if (!dir)
        return names;
    size_t suffixLength = suffix ? std::strlen(suffix) : 0;
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        size_t length = std::strlen(name);
        // A name equal to the suffix is left out, so ".so" alone is no match; a null suffix
        // matches any name.
        if (length <= suffixLength ||
            std::strcmp(name + length - suffixLength, suffix ? suffix : "") != 0)
            continue;
        struct stat info;
        // Flags of 0 follow symbolic links, so a link to a regular file is listed.
        if (fstatat(dirfd(dir), name, &info, 0) != 0 || !S_ISREG(info.st_mode))
            continue;
        names.emplace_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// Reads errno, so it must run straight after the failed call.
bool Failed(std::string* reason) {
    if (reason)
        *reason = std::strerror(errno);
    return false;
}

} // namespace

bool ZMakeFolder(const char* folder, std::string* reason) {
    if (::mkdir(folder, 0755) == 0 || errno == EEXIST)
        return true;
    return Failed(reason);
}

bool ZChangeFolder(const char* folder, std::string* reason) {
    return ::chdir(folder) == 0 || Failed(reason);
}
