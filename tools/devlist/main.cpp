// devlist: prints what the device manager finds in a folder (the current one by default): every
// video, audio and input descriptor of every plug-in library, with its modes.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "devices/ZDeviceManager.h"
#include "platform/ZCodePage.h"
#include "platform/ZWindow.h"

namespace {

// Device and mode names are CP949, like all of the engine's text.
void PrintText(const char* text) {
    char utf8[1024];
    ZCp949ToUtf8(text ? text : "", utf8, sizeof utf8);
    std::printf("\"%s\"", utf8);
}

int PrintKind(const char* kind, ZList& list) {
    int count = 0;
    for (void* v = list.First(); v; v = list.Next(), ++count) {
        auto* descriptor = static_cast<ZDeviceBase*>(v);
        std::printf("%s %d ", kind, count);
        const char* name = descriptor->GetName();
        if (name)
            PrintText(name);
        else
            std::printf("(no name)");
        std::printf("\n");
        // A mode list is a run of NUL-terminated texts ended by an empty one; bounded in case a
        // plug-in forgets the end.
        const char* mode = descriptor->GetModeList();
        for (int i = 0; mode && *mode && i < 256; ++i, mode += std::strlen(mode) + 1) {
            std::printf("    mode ");
            PrintText(mode);
            std::printf("\n");
        }
    }
    return count;
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
    const char* folder = ".";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("usage: devlist [FOLDER]\n"
                        "Lists the device descriptors of the plug-in libraries (*.so) in FOLDER\n"
                        "(default: the current directory), as the game finds them.\n");
            return 0;
        }
        if (argv[i][0] == '-') {
            std::fprintf(stderr, "devlist: unknown option %s\n", argv[i]);
            return 2;
        }
        folder = argv[i];
    }
    // List as the game does, with a (hidden) main window open: video plug-ins look at the
    // display while listing. Without a display they are listed all the same.
    const char* display = std::getenv("DISPLAY");
    bool windowClass = display && *display && ZRegisterWindowClass("DevList", ZDefWindowProc);
    ZWindowHandle window = windowClass ? ZCreateWindow("DevList", "devlist", 64, 64) : nullptr;
    int libraries = 0, videos = 0, audios = 0, inputs = 0;
    {
        ZDeviceManager manager(folder);
        manager.SetWindow(window);
        for (void* v = manager.Libraries().First(); v; v = manager.Libraries().Next())
            ++libraries;
        videos = PrintKind("video", manager.VideoDescriptors());
        audios = PrintKind("audio", manager.AudioDescriptors());
        inputs = PrintKind("input", manager.InputDescriptors());
    }
    std::printf("%d plug-in libraries: %d video, %d audio, %d input descriptors\n", libraries,
                videos, audios, inputs);
    if (windowClass)
        ZUnregisterWindowClass("DevList");
    ZShutdownDisplay();
    return 0;
}
