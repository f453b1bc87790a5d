/*
 * Works out which folders the game reads from and writes to, from the place of its own executable
 * and the environment. ZFindDataPaths picks between an installed layout and a plain folder, and
 * the resulting ZDataPaths turns relative names into write paths and builds the read order for the
 * file layer. One process-wide instance sits behind Current(): ZTheDataPaths fills it on first
 * use, while ZUseDataPaths replaces it and also passes on the read order, which the lazy route
 * does not do.
 */
#include "platform/ZDataPaths.h"

#include "foundation/ZFileLog.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/ZDataName.h"
#include "platform/ZDirectory.h"

#ifndef DUSK_INSTALL_BIN_DIR
#define DUSK_INSTALL_BIN_DIR "bin"
#endif
#ifndef DUSK_INSTALL_DATA_DIR
#define DUSK_INSTALL_DATA_DIR "share/duskhall"
#endif
#ifndef DUSK_INSTALL_PLUGIN_DIR
#define DUSK_INSTALL_PLUGIN_DIR "lib/duskhall"
#endif

namespace {

constexpr const char* kPackName = "duskhall.nop";
constexpr const char* kOverlayName = "duskhall";

// Gives an empty text when there is no slash, and keeps the root: "/usr/bin" gives "/usr", "/usr"
// gives "/".
std::string Parent(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool IsFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Below folder, or folder itself (both absolute, without "." or ".." parts).
bool Inside(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0)
        return false;
    // The character after the match must end a path part: "/opt/game2" starts with "/opt/game" but
    // is not inside it.
    return path.size() == folder.size() || path[folder.size()] == '/' || folder.back() == '/';
}

// mkdir -p for the folders above path's last part.
bool MakeParents(const std::string& path, std::string* reason) {
    // An absolute path starts the search at 1, as the slash at 0 would give an empty folder name.
    // For "/a/b/c.sav" this makes "/a", then "/a/b"; the last part is left alone.
    for (size_t at = path.find('/', path[0] == '/' ? 1 : 0); at != std::string::npos;
         at = path.find('/', at + 1)) {
        const std::string folder = path.substr(0, at);
        if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
            if (reason)
                *reason = ZFullPath(folder) + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

std::string HomeFolder(const char* home) {
    if (home && home[0] == '/')
        return home;
    // A service without HOME still has a password entry.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may answer -1 for no fixed limit, hence the 16384. The entry's strings live in this
    // buffer, so pw_dir is copied into the returned string before it goes.
    std::unique_ptr<char[]> buffer(new char[size > 0 ? static_cast<size_t>(size) : 16384]);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.get(), size > 0 ? size : 16384, &found) == 0 &&
        found && found->pw_dir && found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

// A static inside the function is built on the first call, so it works even from other static
// initialisers. A null pointer means that no paths were chosen yet.
std::unique_ptr<ZDataPaths>& Current() {
    static std::unique_ptr<ZDataPaths> current;
    return current;
}

} // namespace

ZDataPaths ZDataPaths::InFolder(const std::string& folder) {
    ZDataPaths paths;
    // The current directory stays relative, as the game's names have always been.
    const std::string kept = folder == "." ? std::string() : folder;
    paths.dataFolder = kept;
    paths.pluginFolder = kept.empty() ? std::string(".") : kept;
    paths.writeFolder = kept;
    return paths;
}

ZDataPaths ZDataPaths::Installed(const std::string& prefix, const std::string& overlay) {
    ZDataPaths paths;
    paths.installed = true;
    paths.prefix = prefix;
    paths.dataFolder = Join(prefix, DUSK_INSTALL_DATA_DIR);
    paths.pluginFolder = Join(prefix, DUSK_INSTALL_PLUGIN_DIR);
    paths.writeFolder = overlay;
    return paths;
}

ZReadOrder ZDataPaths::ReadOrder(const std::vector<std::string>& playerFiles) const {
    ZReadOrder order;
    // The player's folder goes first so that its files win over the installed ones. In place, the
    // write folder is the data folder itself and would be listed twice.
    if (installed && !writeFolder.empty())
        order.folders.push_back(writeFolder);
    order.folders.push_back(dataFolder);
    order.packFolder = dataFolder;
    order.playerFiles = playerFiles;
    return order;
}

bool ZDataPaths::WritePath(const char* name, std::string& path, std::string* reason) const {
    // Cleared up front, so each refusal leaves an empty path.
    path.clear();
    const std::string given = name ? name : "";
    if (!ZIsContainedName(given)) {
        if (reason)
            *reason = "\"" + given + "\": the name climbs out of " +
                      ZFullPath(writeFolder.empty() ? std::string(".") : writeFolder);
        return false;
    }
    if (installed && writeFolder.empty()) {
        if (reason)
            *reason = given + ": there is no folder for the player's files (HOME is not set)";
        return false;
    }
    std::string relative = given;
    // Backslashes become slashes before the path is compared with the installed folders, since
    // Inside looks for '/' alone.
    for (char& c : relative)
        if (c == '\\')
            c = '/';
    path = Join(writeFolder, relative);
    // The overlay may have been pointed into the installed tree; that tree is never written.
    if (installed && (Inside(path, dataFolder) || Inside(path, pluginFolder) ||
                      Inside(path, Join(prefix, DUSK_INSTALL_BIN_DIR)))) {
        if (reason)
            *reason = path + ": the installed game's files are never written";
        path.clear();
        return false;
    }
    return true;
}

bool ZDataPaths::PrepareWrite(const char* name, std::string& path, std::string* reason) const {
    if (!WritePath(name, path, reason))
        return false;
    ZLogFileEvent(ZFileEvent::Write, path.c_str());
    if (!MakeParents(path, reason)) {
        path.clear();
        return false;
    }
    return true;
}

ZDataPaths ZFindDataPaths(const std::string& program, const std::string& currentFolder,
                          const char* xdgDataHome, const char* home) {
    const std::string binFolder = Parent(program);
    const std::string prefix = Parent(binFolder);
    const std::string bin = DUSK_INSTALL_BIN_DIR;
    // The size test comes first because the subtractions below are unsigned. "/usr/bin" passes;
    // "/usr/sbin" ends in "bin" too but has 's' where the slash must be.
    const bool inBin = !prefix.empty() && binFolder.size() > bin.size() &&
                       binFolder.compare(binFolder.size() - bin.size(), bin.size(), bin) == 0 &&
                       binFolder[binFolder.size() - bin.size() - 1] == '/';
    if (!inBin || !IsFile(Join(Join(prefix, DUSK_INSTALL_DATA_DIR), kPackName)))
        return ZDataPaths::InFolder(currentFolder);
    std::string dataHome;
    if (xdgDataHome && xdgDataHome[0] == '/')
        dataHome = xdgDataHome;
    else if (const std::string h = HomeFolder(home); !h.empty())
        dataHome = Join(h, ".local/share");
    // An empty dataHome is passed on as it is: Join would turn it into the relative folder
    // "duskhall". WritePath then refuses writes.
    return ZDataPaths::Installed(prefix,
                                 dataHome.empty() ? dataHome : Join(dataHome, kOverlayName));
}

ZDataPaths ZDataPathsOfThisProgram() {
    char program[4096];
    // readlink adds no terminator, hence the byte kept back. On failure the text is empty, which
    // ZFindDataPaths treats as a game run in place.
    const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program - 1);
    program[length > 0 ? length : 0] = '\0';
    return ZFindDataPaths(program, ".", std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

// The reference holds until ZUseDataPaths replaces the object.
const ZDataPaths& ZTheDataPaths() {
    std::unique_ptr<ZDataPaths>& current = Current();
    if (!current)
        current = std::make_unique<ZDataPaths>(ZDataPathsOfThisProgram());
    return *current;
}

void ZUseDataPaths(const ZDataPaths& paths, const std::vector<std::string>& playerFiles) {
    Current() = std::make_unique<ZDataPaths>(paths);
    ZSetReadOrder(paths.ReadOrder(playerFiles));
}
