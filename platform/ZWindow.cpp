#include "platform/ZWindow.h"

#include <SDL.h>
#include <cstdlib>
#include <cstring>

#include "platform/ZCodePage.h"
#include "platform/ZMessageLoop.h"
#include "platform/ZMessages.h"
#include "platform/ZSdlWindow.h"

namespace {

constexpr int32_t MaxClasses = 8;
constexpr int32_t MaxWindows = 16;
constexpr size_t ClassNameSize = 64;

struct WindowClass {
    char name[ClassNameSize];
    ZWindowProc procedure;
    bool gl; // its windows can take a GL context
};

struct WindowRecord {
    ZWindowHandle window;
    int32_t classIndex;
    bool activated;
};

// The window system's own bookkeeping: registered classes and the windows made from them.
WindowClass g_classes[MaxClasses];
WindowRecord g_windows[MaxWindows];
// Whether the registration took a reference on the GL library.
bool g_classHoldsGl[MaxClasses];

// Without a display the video library falls back to drawing nowhere; a game nobody can see is
// not started unless that driver was asked for by name.
bool RealDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver)
        return false;
    if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0)
        return true;
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return asked && *asked;
}

int32_t FindClass(const char* name) {
    for (int32_t i = 0; i < MaxClasses; ++i) {
        if (g_classes[i].procedure && std::strcmp(g_classes[i].name, name) == 0)
            return i;
    }
    return -1;
}

WindowRecord* FindWindow(ZWindowHandle window) {
    if (!window)
        return nullptr;
    for (WindowRecord& r : g_windows) {
        if (r.window == window)
            return &r;
    }
    return nullptr;
}

void FirstActivation(WindowRecord* record) {
    if (!record || record->activated)
        return;
    record->activated = true;
    ZWindowHandle window = record->window;
    ZSendMessage(window, ZMsg::ActivateApp, 1, 0);
    ZSendMessage(window, ZMsg::SetFocus, 0, 0);
}

void ForgetWindow(WindowRecord* record) {
    ZWindowHandle window = record->window;
    *record = WindowRecord{};
    ZDropMessages(window);
    SDL_DestroyWindow(ZSdlWindow(window));
}

} // namespace

bool ZRegisterWindowClass(const char* className, ZWindowProc procedure, bool gl) {
    if (!className || !procedure || std::strlen(className) >= ClassNameSize)
        return false;
    int32_t index = FindClass(className);
    if (index >= 0) {
        g_classes[index].procedure = procedure;
        return true; // the class keeps the kind of windows it was first registered with
    }
    for (index = 0; index < MaxClasses && g_classes[index].procedure; ++index) {
    }
    if (index == MaxClasses)
        return false;
    // The class name becomes the windows' class hint, so desktop tools can tell them apart. The
    // display library reads it from the environment when it starts; a value the user set stays.
    setenv("SDL_VIDEO_X11_WMCLASS", className, 0);
    // The engine decides itself when the last window's closing ends the program.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    if (!RealDisplay()) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // Windows for GL use: GL devices are destroyed after the main window, so the GL library must
    // stay loaded as long as the class does. A class without GL loads none of it.
    g_classHoldsGl[index] = gl && SDL_GL_LoadLibrary(nullptr) == 0;
    std::strcpy(g_classes[index].name, className);
    g_classes[index].procedure = procedure;
    g_classes[index].gl = gl;
    return true;
}

void ZUnregisterWindowClass(const char* className) {
    int32_t index = className ? FindClass(className) : -1;
    if (index < 0)
        return;
    for (WindowRecord& r : g_windows) {
        if (r.window && r.classIndex == index)
            ForgetWindow(&r);
    }
    g_classes[index] = WindowClass{};
    if (g_classHoldsGl[index])
        SDL_GL_UnloadLibrary();
    g_classHoldsGl[index] = false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

ZWindowHandle ZCreateWindow(const char* className, const char* title, int32_t clientWidth,
                            int32_t clientHeight) {
    int32_t classIndex = className ? FindClass(className) : -1;
    if (classIndex < 0)
        return nullptr;
    WindowRecord* slot = nullptr;
    for (WindowRecord& r : g_windows) {
        if (!r.window) {
            slot = &r;
            break;
        }
    }
    if (!slot)
        return nullptr;

    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        x = usable.x + (usable.w - clientWidth) / 2;
        y = usable.y + (usable.h - clientHeight) / 2;
    }
    char utf8Title[512];
    ZCp949ToUtf8(title ? title : "", utf8Title, sizeof utf8Title);
    const uint32_t flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    SDL_Window* window = nullptr;
    if (g_classes[classIndex].gl)
        window =
            SDL_CreateWindow(utf8Title, x, y, clientWidth, clientHeight, flags | SDL_WINDOW_OPENGL);
    if (!window) // no GL wanted, or none on this display: software devices can still present
        window = SDL_CreateWindow(utf8Title, x, y, clientWidth, clientHeight, flags);
    if (!window)
        return nullptr;
    *slot = WindowRecord{ZWindowFromSdl(window), classIndex, false};
    return ZWindowFromSdl(window);
}

void ZDestroyWindow(ZWindowHandle window) {
    if (!FindWindow(window))
        return;
    ZSendMessage(window, ZMsg::Destroy, 0, 0);
    // The procedure may have destroyed it already.
    if (WindowRecord* record = FindWindow(window))
        ForgetWindow(record);
}

bool ZIsWindow(ZWindowHandle window) {
    return FindWindow(window) != nullptr;
}

void ZShowWindow(ZWindowHandle window) {
    WindowRecord* record = FindWindow(window);
    if (!record)
        return;
    SDL_ShowWindow(ZSdlWindow(window));
    FirstActivation(record);
}

void ZHideWindow(ZWindowHandle window) {
    if (FindWindow(window))
        SDL_HideWindow(ZSdlWindow(window));
}

void ZSetActiveWindow(ZWindowHandle window) {
    WindowRecord* record = FindWindow(window);
    if (!record)
        return;
    if (SDL_GetWindowFlags(ZSdlWindow(window)) & SDL_WINDOW_SHOWN)
        SDL_RaiseWindow(ZSdlWindow(window));
    FirstActivation(record);
}

void ZSetWindowBorderless(ZWindowHandle window, bool borderless) {
    if (!FindWindow(window))
        return;
    SDL_SetWindowBordered(ZSdlWindow(window), borderless ? SDL_FALSE : SDL_TRUE);
    SDL_SetWindowResizable(ZSdlWindow(window), borderless ? SDL_FALSE : SDL_TRUE);
}

void ZUpdateWindow(ZWindowHandle window) {
    ZSendMessage(window, ZMsg::Paint, 0, 0);
}

void ZGetClientSize(ZWindowHandle window, int32_t* width, int32_t* height) {
    int w = 0, h = 0;
    if (FindWindow(window))
        SDL_GetWindowSize(ZSdlWindow(window), &w, &h);
    if (width)
        *width = w;
    if (height)
        *height = h;
}

const char* ZGetWindowClassName(ZWindowHandle window) {
    WindowRecord* record = FindWindow(window);
    return record ? g_classes[record->classIndex].name : nullptr;
}

int32_t ZSendMessage(ZWindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam) {
    WindowRecord* record = FindWindow(window);
    if (!record)
        return 0;
    ZWindowProc procedure = g_classes[record->classIndex].procedure;
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

int32_t ZDefWindowProc(ZWindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam) {
    if (message == ZMsg::Close)
        ZDestroyWindow(window);
    return 0;
}

int32_t ZListWindows(ZWindowHandle* out, int32_t capacity) {
    int32_t count = 0;
    for (const WindowRecord& r : g_windows) {
        if (r.window && count < capacity)
            out[count++] = r.window;
    }
    return count;
}

bool ZSaveWindowPicture(ZWindowHandle window, const char* path) {
    SDL_Surface* surface = window ? SDL_GetWindowSurface(ZSdlWindow(window)) : nullptr;
    return surface && path && SDL_SaveBMP(surface, path) == 0;
}

void ZShutdownDisplay() {
    SDL_Quit();
}
