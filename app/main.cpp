// The game program: reads the command line, moves to the game's folder and runs the game.
#include <clocale>
#include <cstdio>
#include <string>

#include "app/ZFileLogWriter.h"
#include "app/ZGameApp.h"
#include "app/ZGameOptions.h"
#include "app/ZGameVersion.h"
#include "platform/ZDataPaths.h"
#include "platform/ZDirectory.h"
#include "platform/ZWindow.h"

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
    // The recording, the state log and the statistics file are the caller's files, named from
    // where it stands; so is the file log, opened before the game moves to its folder.
    for (std::string* path : {&options.record, &options.replay, &options.stateLog, &options.stats})
        if (!path->empty())
            *path = ZFullPath(*path);
    std::string reason;
    ZFileLogWriter fileLog;
    if (!options.fileLog.empty() && !fileLog.Open(options.fileLog, reason)) {
        std::fprintf(stderr, "duskhall: %s: %s\n", options.fileLog.c_str(), reason.c_str());
        return 2;
    }
    // Everything, the pack and the plug-ins included, is read relative to the game's folder.
    if (!options.dataDir.empty() && !ZChangeFolder(options.dataDir.c_str(), &reason)) {
        std::fprintf(stderr, "duskhall: %s: %s\n", options.dataDir.c_str(), reason.c_str());
        return 2;
    }
    // From here on one place says where the game's names lie: this folder, or the installed
    // tree and the player's own folders. The files named on the command line are read as given.
    ZUseDataPaths(options.dataDir.empty() ? ZDataPathsOfThisProgram() : ZDataPaths::InFolder("."),
                  {options.script, options.map});
    int32_t result;
    {
        ZGameApp app(std::move(options));
        if (!app.PrepareRecordedPlay(reason)) {
            std::fprintf(stderr, "duskhall: %s\n", reason.c_str());
            return 2;
        }
        result = app.Run(nullptr, "Grelmark", "DuskHall");
    }
    ZShutdownDisplay();
    if (result < 0)
        std::fprintf(stderr, "duskhall: no display to open the window on\n");
    return result;
}
