// Mesa's display drivers (swrast_dri.so, libgallium, libGLX_mesa), the GL dispatch libraries
// the GL plug-in links (libGLX, libGLdispatch, libOpenGL) and, in a run without GL, the X
// libraries themselves keep a few one-time allocations that they never free. SDL (or the
// plug-in's unloading) unloads them once their user goes, and from then on
// LeakSanitizer can no longer say whose those blocks were: it reports them as leaks of an
// unknown module instead of matching the drivers' lines in tests/lsan.supp. This library keeps
// the drivers loaded to the end of the process: whenever a library is loaded, any display
// driver then present is marked never to be unloaded. Every test program links it, and it
// preloads itself into the programs the tests start (the game, devlist), which are checked for
// leaks too; in a program without the leak checker (the shell, the display server) it only
// passes its calls on.
#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int KeepIfDisplayDriver(dl_phdr_info* info, size_t, void*) {
    const char* name = info->dlpi_name;
    if (name && *name &&
        (std::strstr(name, "_dri.so") || std::strstr(name, "libGLX") ||
         std::strstr(name, "libgallium") || std::strstr(name, "libGLdispatch") ||
         std::strstr(name, "libOpenGL") || std::strstr(name, "libX11") ||
         std::strstr(name, "libxcb") || std::strstr(name, "libXext"))) {
        if (void* handle = dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE))
            dlclose(handle);
    }
    return 0;
}

// Programs started from here load this library first. The sanitizer runtime then no longer
// comes first, which it accepts once told not to check.
__attribute__((constructor)) void PreloadIntoChildren() {
    Dl_info self{};
    if (!dladdr(reinterpret_cast<void*>(&KeepIfDisplayDriver), &self) || !self.dli_fname)
        return;
    const char* preload = std::getenv("LD_PRELOAD");
    if (!preload || !std::strstr(preload, self.dli_fname)) {
        std::string list = self.dli_fname;
        if (preload && *preload)
            list += std::string(":") + preload;
        setenv("LD_PRELOAD", list.c_str(), 1);
    }
    const char* asan = std::getenv("ASAN_OPTIONS");
    if (!asan || !std::strstr(asan, "verify_asan_link_order")) {
        std::string options = asan && *asan ? std::string(asan) + ":" : std::string();
        options += "verify_asan_link_order=0";
        setenv("ASAN_OPTIONS", options.c_str(), 1);
    }
}

} // namespace

extern "C" void* dlopen(const char* file, int mode) {
    using Open = void* (*)(const char*, int);
    static const Open next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "dlopen"));
    // Only programs under the leak checker keep their drivers; the others that inherit this
    // library (the shell, the display server) run as they would without it.
    static const bool leakChecked = dlsym(RTLD_DEFAULT, "__lsan_do_leak_check") != nullptr;
    void* handle = next ? next(file, mode) : nullptr;
    // dlopen(NULL) loads nothing; the GL dispatch library calls it from its start-up code, when
    // touching a library not yet started (libGLX) would run that library's start-up too early.
    if (handle && file && leakChecked && !(mode & RTLD_NOLOAD))
        dl_iterate_phdr(KeepIfDisplayDriver, nullptr);
    return handle;
}
