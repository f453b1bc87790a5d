/*
 * Starts programs and follows them to their end, and finds folders and symbols of loaded code.
 * Both ways of starting go through Spawn, which builds the child's arguments, descriptors and
 * signal state. ZSpawnProcess returns at once and leaves the caller to poll with ZPollProcess,
 * which also releases the ended process. ZRunProgram instead reads the program's output through a
 * pipe and waits for it itself.
 */
#include "platform/ZProcess.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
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
    // Set only after the matching init succeeded, since destroying an object that was never
    // initialised is undefined.
    bool haveActions = false, haveAttributes = false;
    ~SpawnSetup() {
        if (haveActions)
            posix_spawn_file_actions_destroy(&actions);
        if (haveAttributes)
            posix_spawnattr_destroy(&attributes);
    }
};

// Closes a descriptor on every exit.
struct OwnedDescriptor {
    int fd = -1;
    ~OwnedDescriptor() { Close(); }
    // Resetting fd makes a second call harmless: ZRunProgram closes its write end early, and the
    // destructor then finds nothing to close.
    void Close() {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
};

// The folder part of a path, without the final "/" ("/" itself for a file at the root).
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // A bare name has no folder part and gives an empty string.
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Starts the program; output, when not negative, becomes its standard output.
ZProcessId Spawn(const ZSpawnRequest& request, int output, ZSpawnError& result) {
    // Stays in place for failures during preparation; only the spawn call itself yields a more
    // precise reason.
    result = ZSpawnError::Other;
    if (!request.program || !*request.program)
        return 0;
    std::vector<char*> argv;
    // By convention the first argument is the program's own name; the caller's arguments follow,
    // and a null ends the list. A null argument array means none.
    argv.push_back(const_cast<char*>(request.program));
    for (const char* const* a = request.arguments; a && *a; ++a)
        argv.push_back(const_cast<char*>(*a));
    argv.push_back(nullptr);

    SpawnSetup setup;
    if (posix_spawn_file_actions_init(&setup.actions) != 0)
        return 0;
    setup.haveActions = true;
    // File actions run in the order they are added. The pipe must become standard output before
    // the descriptors from 3 up are closed, or there would be nothing left to copy.
    if (output >= 0 && posix_spawn_file_actions_adddup2(&setup.actions, output, STDOUT_FILENO) != 0)
        return 0;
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
    // Ignored signals stay ignored across a program start, so each one is put back to its default
    // action explicitly.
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

} // namespace

ZProcessId ZSpawnProcess(const ZSpawnRequest& request, ZSpawnError* error) {
    ZSpawnError ignored;
    return Spawn(request, -1, error ? *error : ignored);
}

// Exited is reported once: a successful wait releases the process, and its number may then be
// reused, so callers should stop polling it. exitCode is written only in that case.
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
    // A program ended by a signal gets 128 plus the signal number, as in a shell: signal 9 gives
    // 137.
    if (exitCode)
        *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return ZProcessState::Exited;
}

bool ZRunProgram(const ZSpawnRequest& request, std::string& output, size_t maxOutput) {
    output.clear();
    int ends[2];
    // Close-on-exec keeps both ends out of other programs started meanwhile; the copy made as
    // standard output does not inherit that flag.
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    OwnedDescriptor readEnd{ends[0]}, writeEnd{ends[1]};
    ZSpawnError error = ZSpawnError::Other;
    const ZProcessId process = Spawn(request, writeEnd.fd, error);
    writeEnd.Close(); // the program holds the only writer now: its end is our end of input
    if (process == 0)
        return false;
    char buffer[512];
    for (;;) {
        const ssize_t n = read(readEnd.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // Output beyond maxOutput is read but dropped, so the program does not block on a full
        // pipe. With a limit of 600, two reads of 512 bytes keep 512 and then 88. The size never
        // exceeds the limit, so the subtraction cannot wrap.
        const size_t room = maxOutput - output.size();
        output.append(buffer, static_cast<size_t>(n) < room ? static_cast<size_t>(n) : room);
    }
    int status = 0;
    // The wait also releases the process, even when its output was cut. Only exit code 0 counts as
    // success.
    while (waitpid(static_cast<pid_t>(process), &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string ZProgramFolder() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    // readlink writes no terminator, so the length it returned bounds the string.
    return FolderOf(std::string(path, static_cast<size_t>(n)));
}

// Finds the library or program whose mapped range contains the address. Links are resolved first,
// so the folder is that of the real file; if that fails, the loader's own name is used.
std::string ZModuleFolder(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname || !*info.dli_fname)
        return {};
    char resolved[PATH_MAX];
    return FolderOf(realpath(info.dli_fname, resolved) ? resolved : info.dli_fname);
}

// A bare library name is searched on the system's path here, unlike in ZLoadLibrary. The library
// is really loaded for the test, so its initialisers run, and it is released again before
// returning.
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
