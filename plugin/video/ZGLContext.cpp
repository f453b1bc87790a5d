/*
 * Creates GL 3.3 core contexts and turns what a driver reports into entries of the video device
 * list. Listing asks the helper program first and probes in this process when that gives no
 * answer; both ways fill the same info struct, whose name and unit count then decide which device
 * class is made. Two scope guards restore SDL's GL attributes and balance the video system's use
 * count on every return path.
 */
#include "plugin/video/ZGLContext.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/ZProcess.h"
#include "plugin/video/ZD3DMultipassDevice.h"
#include "plugin/video/ZGL.h"
#include "plugin/video/ZVideoMode.h"

namespace {

// Device names end up in the stored device choice "name|mode": keep them short and free of the
// separator.
constexpr size_t kMaxNameLength = 100;

// The GL attributes a context request changes, restored afterwards so that the application's own
// settings survive.
class ScopedGLAttributes {
  public:
    // The old values must be read before the first set call, or the destructor would restore this
    // class's own request. An attribute that cannot be read is put back as 0, the initial value of
    // saved.
    ScopedGLAttributes() {
        for (int i = 0; i < kCount; ++i)
            SDL_GL_GetAttribute(kAttributes[i], &saved[i]);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
    }
    ~ScopedGLAttributes() {
        for (int i = 0; i < kCount; ++i)
            SDL_GL_SetAttribute(kAttributes[i], saved[i]);
    }

  private:
    static constexpr int kCount = 4;
    static constexpr SDL_GLattr kAttributes[kCount] = {
        SDL_GL_CONTEXT_MAJOR_VERSION, SDL_GL_CONTEXT_MINOR_VERSION, SDL_GL_CONTEXT_PROFILE_MASK,
        SDL_GL_CONTEXT_FLAGS};
    int saved[kCount] = {};
};

// Keeps the video system open for one query, balancing the application's own use of it.
class ScopedVideo {
  public:
    // SDL counts the users of a subsystem, so the quit call gives back just this object's share.
    // After a failed init nothing was counted, and quitting then could close video under another
    // user.
    ScopedVideo() : open(SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {}
    ~ScopedVideo() {
        if (open)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool Open() const { return open; }

  private:
    bool open;
};

// Copies at most 100 bytes; dropped control characters do not count towards the limit. For example
// "A|B\n" becomes "A/B". The result is empty when nothing printable remains, which both probes
// treat as failure. Running it on its own output changes nothing, so a name from the helper may
// pass through it twice.
std::string DeviceName(const char* renderer) {
    std::string name;
    for (const char* p = renderer; *p && name.size() < kMaxNameLength; ++p) {
        // Where plain char is signed, bytes from 128 up would be negative and be dropped as
        // control characters, cutting holes in UTF-8 names.
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 32)
            continue;
        name += c == '|' ? '/' : static_cast<char>(c);
    }
    return name;
}

} // namespace

SDL_GLContext ZCreateGLContext(SDL_Window* window) {
    if (!window || !(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL))
        return nullptr;
    // SDL reads the attributes while it creates the context, so the guard has to live until that
    // call has returned.
    ScopedGLAttributes attributes;
    return SDL_GL_CreateContext(window);
}

bool ZProbeGLDriver(ZGLDriverInfo& info) {
    info = ZGLDriverInfo{};
    ScopedVideo video;
    if (!video.Open())
        return false;
    // SDL makes a new context current as it creates it, so the caller's pair is noted before that
    // and bound again at the end.
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    bool ok = false;
    // The OpenGL flag is required: ZCreateGLContext refuses a window without it.
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window) {
        SDL_GLContext context = ZCreateGLContext(window);
        if (context) {
            if (SDL_GL_MakeCurrent(window, context) == 0) {
                const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
                GLint units = 0;
                glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
                if (renderer && *renderer) {
                    info.renderer = DeviceName(renderer);
                    info.textureUnits = units;
                    ok = !info.renderer.empty();
                }
                // The context is released before it is deleted, and the window goes last because
                // the context was made on it.
                SDL_GL_MakeCurrent(window, nullptr);
            }
            SDL_GL_DeleteContext(context);
        }
        SDL_DestroyWindow(window);
    }
    // Without an earlier context there is nothing to bind again, and the thread is left with no
    // current context.
    if (previousContext)
        SDL_GL_MakeCurrent(previousWindow, previousContext);
    return ok;
}

std::string ZGLModeList() {
    ScopedVideo video;
    if (!video.Open())
        return std::string(1, '\0');
    // Stays false when the desktop mode cannot be read; the display sizes are still listed then.
    bool windowed = false;
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
        int bits = SDL_BITSPERPIXEL(desktop.format);
        windowed = bits == 16 || bits == 24 || bits == 32;
    }
    std::vector<ZDisplaySize> sizes;
    // A negative count, SDL's error result, skips the loop and leaves the list of sizes empty. SDL
    // reports modes that differ just in refresh rate separately, so one size can be pushed several
    // times.
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode m{};
        if (SDL_GetDisplayMode(0, i, &m) == 0)
            sizes.push_back({m.w, m.h});
    }
    return ZBuildVideoModeList(windowed, sizes);
}

bool ZProbeGLDriverApart(ZGLDriverInfo& info) {
    info = ZGLDriverInfo{};
    const std::string folder = ZModuleFolder(reinterpret_cast<const void*>(&ZProbeGLDriverApart));
    if (folder.empty())
        return false;
    const std::string helper = folder + "/" + kGLProbeProgram;
    std::string output;
    constexpr size_t kMaxOutput = 4096;
    ZSpawnRequest request;
    request.program = helper.c_str();
    if (!ZRunProgram(request, output, kMaxOutput)) // also when the helper is not installed
        return false;
    // The first line is the unit count and the rest is the name: "16\nSome GPU\n" gives 16 and
    // "Some GPU". Output without a line end is no answer.
    const size_t lineEnd = output.find('\n');
    if (lineEnd == std::string::npos)
        return false;
    info.textureUnits = std::atoi(output.substr(0, lineEnd).c_str());
    std::string name = output.substr(lineEnd + 1);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
        name.pop_back();
    info.renderer = DeviceName(name.c_str());
    return !info.renderer.empty();
}

void ZAppendGLDescriptors(std::vector<ZVideoDevice*>& list) {
    ZGLDriverInfo info;
    // The probe runs in the helper program when it is there: the driver it loads stays out of
    // this process, which may well draw with the software device.
    if (!ZProbeGLDriverApart(info) && !ZProbeGLDriver(info))
        return;
    const char* force = std::getenv("DUSK_GL_MULTIPASS");
    // A count that atoi could not read is 0 and so selects the multipass device as well. Values of
    // the variable other than exactly "1" have no effect.
    const bool multipass = info.textureUnits < 2 || (force && std::strcmp(force, "1") == 0);
    if (multipass)
        list.push_back(new ZD3DMultipassDevice(info.renderer.c_str()));
    else
        list.push_back(new ZD3DDevice(info.renderer.c_str()));
}
