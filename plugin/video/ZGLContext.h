#pragma once

#include <string>
#include <vector>

#include "platform/ZSdlWindow.h"

class ZVideoDevice;
typedef void* SDL_GLContext;

// A GL 3.3 core context on the window; the caller's GL attributes are left as they were.
// Null when the window has no GL or the driver cannot give that version.
SDL_GLContext ZCreateGLContext(SDL_Window* window);

// What a hidden window tells about the GL driver.
struct ZGLDriverInfo {
    std::string renderer; // the renderer's name, fit to be a device name
    int textureUnits = 0;
};

// Opens the video system if needed, makes a hidden window and context, reads the driver's name
// and texture unit count and takes everything down again. False when there is no usable GL.
bool ZProbeGLDriver(ZGLDriverInfo& info);

// The program beside the plug-in library that runs ZProbeGLDriver in a process of its own.
constexpr const char* kGLProbeProgram = "grelmark-glprobe";

// The same answer from that program; false when it is missing or finds no usable GL.
bool ZProbeGLDriverApart(ZGLDriverInfo& info);

// The hardware mode list: "WindowMode" when the desktop depth is 16, 24 or 32 bits, then the
// primary display's sizes at 16, 24 and 32 bits.
std::string ZGLModeList();

// Appends the GL descriptors: one single-pass device, or a multipass one when the driver has a
// single texture unit or the environment asks for it (DUSK_GL_MULTIPASS=1).
void ZAppendGLDescriptors(std::vector<ZVideoDevice*>& list);
