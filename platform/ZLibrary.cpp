#include "platform/ZLibrary.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>

// Wraps the system's dynamic loader, with null checks before its load, lookup and release calls.
ZLibraryHandle ZLoadLibrary(const char* path) {
    if (!path || !*path)
        return nullptr;
    char local[4096];
    if (!std::strchr(path, '/')) {
        // dlopen searches the system path for a bare name; the engine means the current folder.
        int n = std::snprintf(local, sizeof local, "./%s", path);
        // The prefix and the terminator take three bytes, so names up to 4093 characters fit; a
        // longer one is refused, not cut.
        if (n < 0 || static_cast<size_t>(n) >= sizeof local)
            return nullptr;
        path = local;
    }
    // Symbols are resolved at load time, so a missing one fails here, not mid-game.
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

void* ZGetLibrarySymbol(ZLibraryHandle library, const char* name) {
    if (!library || !name)
        return nullptr;
    return dlsym(library, name);
}

void ZFreeLibrary(ZLibraryHandle library) {
    if (library)
        dlclose(library);
}

const char* ZLibraryError() {
    const char* error = dlerror();
    return error ? error : "";
}
