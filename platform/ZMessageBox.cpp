/*
 * Converts the texts to UTF-8 and shows them in an SDL message box, or prints them to stderr when
 * no box is wanted or possible.
 */
#include "platform/ZMessageBox.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>

#include "platform/ZCodePage.h"
#include "platform/ZSdlWindow.h"

namespace {

bool HaveDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

} // namespace

int32_t ZMessageBox(ZWindowHandle owner, const char* text, const char* caption, uint32_t kind) {
    char utf8Text[4096];
    char utf8Caption[256];
    ZCp949ToUtf8(text ? text : "", utf8Text, sizeof utf8Text);
    ZCp949ToUtf8(caption ? caption : "", utf8Caption, sizeof utf8Caption);
    const char* quiet = std::getenv("DUSK_NO_MESSAGEBOX");
    if (!(quiet && *quiet) && HaveDisplay()) {
        // Kinds are compared whole, so any value other than Error or Warning shows the information
        // icon.
        uint32_t flags = SDL_MESSAGEBOX_INFORMATION;
        if (kind == ZMessageBoxKind::Error)
            flags = SDL_MESSAGEBOX_ERROR;
        else if (kind == ZMessageBoxKind::Warning)
            flags = SDL_MESSAGEBOX_WARNING;
        // SDL returns nonzero when the box cannot be shown; the text then still reaches stderr.
        if (SDL_ShowSimpleMessageBox(flags, utf8Caption, utf8Text, ZSdlWindow(owner)) == 0)
            return 1;
    }
    std::fprintf(stderr, "%s: %s\n", utf8Caption, utf8Text);
    return 1;
}
