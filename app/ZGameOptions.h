#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/ZNetStart.h"

// What the command line asks of the game. Everything is optional: without options the game
// reads its device choice from the settings and starts "data/script/_duskhall.scp".
struct ZGameOptions {
    std::string video;          // --video NAME: the video device, instead of the stored choice
    std::string mode;           // --mode MODE
    int32_t windowed = -1;      // --window 1, --fullscreen 0, -1 as the mode says
    std::string dataDir;        // --data DIR: the folder to run in
    std::string script;         // --script FILE: the start script
    std::string map;            // --map FILE: the level played
    int64_t frames = 0;         // --frames N: updates to run before ending (0: no limit)
    std::vector<int64_t> shots; // --shot N[,M...]: screenshots after these updates
    std::string fileLog;        // --file-log FILE: every file read and written, one a line
    std::string stats;          // --stats FILE: frame times and their summary at the end
    ZNetStart net;              // --host, --join TEXT and the session settings
    std::string record;         // --record FILE: write every update's input and the seed
    std::string replay;         // --replay FILE: play a recording instead of the devices
    std::string stateLog;       // --state-log FILE: one line per update with the state's hash
    bool unpaced = false;       // --unpaced: updates back to back, not at the clock's pace
    bool newGame = false;       // --new-game: past the opening film and the title at once
    bool help = false;
    bool version = false;
};

// Reads argv into options. Returns false with a one-line reason in error on a bad command line.
bool ZParseGameOptions(int argc, const char* const* argv, ZGameOptions& options,
                       std::string& error);

// The --help text.
const char* ZGameUsage();
