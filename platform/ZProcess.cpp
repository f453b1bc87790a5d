#include "platform/ZProcess.h"

#include <cerrno>
#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

ZSpawnError ErrorOf(int code) {
    switch (code) {
        case 0:
            return ZSpawnError::None;
        case ENOENT:
            return ZSpawnError::NotFound;
        case ENOTDIR:
            return ZSpawnError::NoPath;
        case ENOEXEC:
        case EACCES:
        case EISDIR:
            return ZSpawnError::NotAProgram;
        default:
            return ZSpawnError::Other;
    }
}

// The file actions and attributes of one start, released on every exit.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    bool haveActions = false, haveAttributes = false;
    ~SpawnSetup() {
        if (haveActions)
            posix_spawn_file_actions_destroy(&actions);
        if (haveAttributes)
            posix_spawnattr_destroy(&attributes);
    }
};

} // namespace

ZProcessId ZSpawnProcess(const ZSpawnRequest& request, ZSpawnError* error) {
    ZSpawnError ignored;
    ZSpawnError& result = error ? *error : ignored;
    result = ZSpawnError::Other;
    if (!request.program || !*request.program)
        return 0;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(request.program));
    for (const char* const* a = request.arguments; a && *a; ++a)
        argv.push_back(const_cast<char*>(*a));
    argv.push_back(nullptr);

    SpawnSetup setup;
    if (posix_spawn_file_actions_init(&setup.actions) != 0)
        return 0;
    setup.haveActions = true;
    if (request.folder && posix_spawn_file_actions_addchdir_np(&setup.actions, request.folder) != 0)
        return 0;
    // Only the standard streams pass on: files and connections of ours stay ours.
    if (posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3) != 0)
        return 0;
    if (posix_spawnattr_init(&setup.attributes) != 0)
        return 0;
    setup.haveAttributes = true;
    // The new program starts with the signals a shell would give it, not ours.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &all);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int code = request.searchPath ? posix_spawnp(&pid, request.program, &setup.actions,
                                                       &setup.attributes, argv.data(), environ)
                                        : posix_spawn(&pid, request.program, &setup.actions,
                                                      &setup.attributes, argv.data(), environ);
    result = ErrorOf(code);
    return code == 0 ? static_cast<ZProcessId>(pid) : 0;
}

ZProcessState ZPollProcess(ZProcessId process, int32_t* exitCode) {
    if (process <= 0)
        return ZProcessState::Unknown;
    int status = 0;
    pid_t got;
    do {
        got = waitpid(static_cast<pid_t>(process), &status, WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got == 0)
        return ZProcessState::Running;
    if (got < 0)
        return ZProcessState::Unknown;
    if (exitCode)
        *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return ZProcessState::Exited;
}

std::string ZProgramFolder() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    std::string folder(path, static_cast<size_t>(n));
    const size_t slash = folder.rfind('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? "/" : folder.substr(0, slash);
}

bool ZSystemLibraryExports(const char* library, const char* symbol) {
    if (!library || !*library || !symbol)
        return false;
    void* handle = dlopen(library, RTLD_LAZY | RTLD_LOCAL);
    if (!handle)
        return false;
    const bool found = dlsym(handle, symbol) != nullptr;
    dlclose(handle);
    return found;
}
