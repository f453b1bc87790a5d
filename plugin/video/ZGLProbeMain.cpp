// The GL driver probe run as a program of its own, so that the process that lists the video
// devices maps no GL driver unless it makes a GL device. Prints the texture unit count and the
// renderer's name on two lines; ends with 1 when there is no usable GL.
#include <SDL.h>
#include <cstdio>
#include <unistd.h>

#include "plugin/video/ZGLContext.h"

int main(int, char**) {
    ZGLDriverInfo info;
    const bool ok = ZProbeGLDriver(info);
    SDL_Quit();
    if (!ok)
        return 1;
    std::printf("%d\n%s\n", info.textureUnits, info.renderer.c_str());
    std::fflush(stdout);
    // Ends without the exit-time checks: the driver's one-time allocations are no leak of ours,
    // and a leak report must not turn the answer into a failure.
    _exit(0);
}
