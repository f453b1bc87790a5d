// The game program: reads the command line, moves to the game's folder and runs the game.
#include <SDL.h>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "app/ZGameApp.h"
#include "app/ZGameOptions.h"
#include "app/ZGameVersion.h"

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
    ZGameOptions options;
    std::string error;
    if (!ZParseGameOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "duskhall: %s\n%s", error.c_str(), ZGameUsage());
        return 2;
    }
    if (options.help) {
        std::fputs(ZGameUsage(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s\n", ZGameVersion());
        return 0;
    }
    // Everything, the pack and the plug-ins included, is read relative to the game's folder.
    if (!options.dataDir.empty() && ::chdir(options.dataDir.c_str()) != 0) {
        std::fprintf(stderr, "duskhall: %s: %s\n", options.dataDir.c_str(), std::strerror(errno));
        return 2;
    }
    int32_t result;
    {
        ZGameApp app(std::move(options));
        result = app.Run(nullptr, "Grelmark", "DuskHall");
    }
    SDL_Quit();
    if (result < 0)
        std::fprintf(stderr, "duskhall: no display to open the window on\n");
    return result;
}
