#pragma once

#include <cstdint>

#include "platform/ZWindowHandle.h"

// The engine's windows. A window belongs to a class, and the class's procedure receives every
// message of its windows (translated events as well as messages sent by this layer).
using ZInstanceHandle = void*;
using ZWindowProc = int32_t (*)(ZWindowHandle window, uint32_t message, uint32_t wParam,
                                int32_t lParam);

// Brings up the display connection and remembers the procedure under the class name.
// Registering a name again replaces its procedure. gl: the class's windows can take a GL
// context (the GL library is loaded for them); without it no GL is loaded at all. False when
// there is no display.
bool ZRegisterWindowClass(const char* className, ZWindowProc procedure, bool gl = true);
// Destroys (silently) any window of the class that is left and drops the display connection
// taken by the registration.
void ZUnregisterWindowClass(const char* className);

// A hidden window with the given client size, centred on the usable area of the first display.
// It is created for OpenGL use, so that video devices can make a context on it; software devices
// present into it directly.
ZWindowHandle ZCreateWindow(const char* className, const char* title, int32_t clientWidth,
                            int32_t clientHeight);
// Sends Destroy to the window's procedure, then destroys the window.
void ZDestroyWindow(ZWindowHandle window);
bool ZIsWindow(ZWindowHandle window);

// Shows the window. The first time a window is shown or made active it is also told that the
// application became active: without a window manager (a bare X server) the window may never
// receive focus, and the engine waits for that activation before it runs.
void ZShowWindow(ZWindowHandle window);
void ZHideWindow(ZWindowHandle window);
void ZSetActiveWindow(ZWindowHandle window);

// A window without frame or border, for full-screen use (and back).
void ZSetWindowBorderless(ZWindowHandle window, bool borderless);
// Delivers Paint to the window's procedure at once.
void ZUpdateWindow(ZWindowHandle window);

void ZGetClientSize(ZWindowHandle window, int32_t* width, int32_t* height);
const char* ZGetWindowClassName(ZWindowHandle window);

// Calls the window's procedure at once; 0 for a window this layer does not know.
int32_t ZSendMessage(ZWindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam);
// What a procedure returns for messages nobody handled: Close destroys the window.
int32_t ZDefWindowProc(ZWindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam);

// Every live window this layer created, for delivering an application-wide event.
int32_t ZListWindows(ZWindowHandle* out, int32_t capacity);

// Saves the window's own pixels (what a device presenting into the window showed last) as a
// BMP file. False when the window has no pixels of its own or the file cannot be written.
bool ZSaveWindowPicture(ZWindowHandle window, const char* path);

// At the end of the program: lets go of whatever the display system still holds, the parts
// the plug-ins' devices started included.
void ZShutdownDisplay();
