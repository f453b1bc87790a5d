// launcher: the program a player starts first. It shows the launcher picture with its buttons:
// device settings, a system check, the readme, the web pages, removing the player's settings and
// saves, credits, exit, and starting the game.
#include <FL/Fl.H>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Launcher/LauncherWindow.h"
#include "platform/ZDataPaths.h"
#include "platform/ZDirectory.h"
#include "platform/ZProcess.h"
#include "platform/ZRegistry.h"
#include "platform/ZSingleInstance.h"

namespace {

// One launcher per display and settings file: a second one brings the first to the front.
std::string InstanceName() {
    const char* display = std::getenv("DISPLAY");
    return std::string("launcher|") + (display ? display : "") + "|" + ZRegistryFilePath();
}

void Called(int, void* data) {
    auto* window = static_cast<LauncherWindow*>(data);
    if (window->Instance().TakeCalls())
        window->BringToFront();
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
    bool firstFrame = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("usage: launcher [--first-frame]\n"
                        "Shows the DuskHall launcher. The game program is taken from the\n"
                        "launcher's folder; plug-ins and the readme from the current one.\n"
                        "  --first-frame  end as soon as the first picture is drawn\n");
            return 0;
        }
        if (std::strcmp(argv[i], "--first-frame") == 0) {
            firstFrame = true;
            continue;
        }
        std::fprintf(stderr, "launcher: unknown option %s\n", argv[i]);
        return 2;
    }
    ZSingleInstance instance(InstanceName());
    if (!instance.First())
        return 0;
    Fl::visual(FL_RGB);
    std::string folder = ZProgramFolder();
    if (folder.empty())
        folder = ".";
    // Installed, the plug-ins and the readme lie in the game's own library folder, and the
    // player's saves in the player's data folder; the launcher works from there.
    const ZDataPaths paths = ZDataPathsOfThisProgram();
    ZUseDataPaths(paths);
    if (paths.IsInstalled()) {
        std::string reason;
        if (!ZChangeFolder(paths.PluginFolder().c_str(), &reason))
            std::fprintf(stderr, "launcher: %s: %s\n", paths.PluginFolder().c_str(),
                         reason.c_str());
    }
    LauncherWindow window(folder, instance);
    std::string reason;
    if (!window.Start(&reason)) {
        std::fprintf(stderr, "launcher: the launcher's pictures are damaged: %s\n", reason.c_str());
        return 1;
    }
    if (firstFrame)
        window.ExitAfterFirstFrame();
    window.show();
    if (instance.WakeHandle() >= 0)
        Fl::add_fd(instance.WakeHandle(), FL_READ, Called, &window);
    return Fl::run();
}
