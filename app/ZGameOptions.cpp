/*
 * Turns the command line into a ZGameOptions and holds the text printed for help. The parser walks
 * argv once from left to right and writes straight into the caller's struct, taking the next word
 * as the value where an option needs one. Frame and screenshot numbers go through the two helpers
 * at the top, while ports and player counts have range checks of their own. The first bad word
 * ends the parse with a reason in error, leaving the options before it already stored. Rules
 * between options are checked after the walk, so their order on the command line does not matter.
 */
#include "app/ZGameOptions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// A whole decimal number from 1 up.
bool PositiveNumber(const char* text, int64_t& value) {
    // The text is null when the option was the last word of the command line, and strtoll must not
    // be given that.
    if (!text || !*text)
        return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old value would make
    // a good number fail.
    errno = 0;
    long long v = std::strtoll(text, &end, 10);
    // The whole text has to be used up: "12x" stops at the x and fails. "0" and "-5" parse but
    // fail the sign test. The caller's value stays untouched in each case.
    if (errno || !end || *end || v <= 0)
        return false;
    value = v;
    return true;
}

// "10,20,30": each a positive number.
bool NumberList(const char* text, std::vector<int64_t>& out) {
    // A missing value becomes an empty string, so both fail the same way just below.
    std::string all = text ? text : "";
    if (all.empty())
        return false;
    size_t start = 0;
    for (;;) {
        size_t comma = all.find(',', start);
        // For "10,20" the first pass has start 0 and comma 2 and cuts "10"; the second has start 3
        // and no comma, so it takes the rest, "20", and ends.
        std::string part =
            all.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int64_t v = 0;
        // An empty piece fails here, so "10,,20" and "10," are refused. Numbers before the bad
        // piece stay in the list, as nothing is rolled back.
        if (!PositiveNumber(part.c_str(), v))
            return false;
        out.push_back(v);
        if (comma == std::string::npos)
            return true;
        // After a trailing comma start equals the text's length, which substr still accepts: it
        // gives an empty piece, not an exception.
        start = comma + 1;
    }
}

} // namespace

const char* ZGameUsage() {
    // The adjacent literals form one static string, so the caller must not free it. The text is
    // not derived from the parser: a new option needs a line here and a branch there.
    return "usage: duskhall [options]\n"
           "  --video NAME      video device to use (see devlist), instead of the stored choice\n"
           "  --mode MODE       mode of that device, e.g. WindowMode or \"w640 h480 b16\"\n"
           "  --window          run in a window\n"
           "  --fullscreen      take the whole screen\n"
           "  --data DIR        run in DIR (where duskhall.nop and data/ are)\n"
           "  --script FILE     start script instead of data/script/_duskhall.scp\n"
           "  --map FILE        play the level FILE (in place of the start script's)\n"
           "  --frames N        run N updates, then exit\n"
           "  --new-game        skip the opening film and the title: a new game at once\n"
           "  --shot N[,M...]   save a screenshot to capture/ after update N, M, ...\n"
           "  --stats FILE      write the time of every update and frame (update, draw,\n"
           "                    present, loads) and a summary (median, 95th and 99th\n"
           "                    percentile frame time, peak memory) to FILE at the end\n"
           "  --file-log FILE   write every file the game reads or writes to FILE, one a line\n"
           "                    (\"disk PATH\", \"pack NAME\", \"missing NAME\", \"write PATH\")\n"
           "  --host            host a network session and wait in its lobby\n"
           "  --join TEXT       join the session whose label holds TEXT, or the host at the\n"
           "                    address TEXT (A.B.C.D or A.B.C.D:PORT)\n"
           "  --player NAME     the player's name in a network session\n"
           "  --start-with N    as host, start the game once N players are in the lobby\n"
           "  --query ADDRESS   where to look for sessions (default 127.0.0.1 for --join;\n"
           "                    the LAN screen asks the local broadcast address\n"
           "                    255.255.255.255)\n"
           "  --port N          the host's game port (default 28440; 0 any free port)\n"
           "  --discovery-port N  the port hosts answer session queries on (default 28441)\n"
           "  --record FILE     write every update's input (keys, mouse, typed text) and the\n"
           "                    random seed to FILE, to be played again with --replay\n"
           "  --replay FILE     play the recording FILE instead of the keyboard and mouse, update\n"
           "                    by update at its own rate, and exit at its end; only the build\n"
           "                    that made a recording plays it\n"
           "  --state-log FILE  write one line per update to FILE: the update's number and a hash\n"
           "                    of the world's state (two replays of a recording agree line by\n"
           "                    line)\n"
           "  --unpaced         run the updates back to back instead of at the clock's pace\n"
           "  --version         print the version and exit\n"
           "  --help            print this text and exit\n";
}

// The struct is not reset first, so an option that is not given keeps whatever the caller's struct
// holds. A repeated option overwrites its earlier value, except --shot, which adds to its list.
bool ZParseGameOptions(int argc, const char* const* argv, ZGameOptions& options,
                       std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Only a look ahead: the word counts as used once a branch steps i past it, otherwise the
        // loop reads it as the next option.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Captures i by reference, so stepping it here moves the loop as well. The next word is
        // taken whatever it looks like: "--video --window" stores "--window" as the device name.
        auto needValue = [&](std::string& target) {
            if (!value) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            target = value;
            ++i;
            return true;
        };
        // The parse goes on after this, so a bad option later in the line still makes the call
        // fail.
        if (!std::strcmp(arg, "--help")) {
            options.help = true;
        } else if (!std::strcmp(arg, "--version")) {
            options.version = true;
        } else if (!std::strcmp(arg, "--window")) {
            // Shares one field with --fullscreen, so the later of the two wins; -1 remains when
            // neither is given.
            options.windowed = 1;
        } else if (!std::strcmp(arg, "--fullscreen")) {
            options.windowed = 0;
        } else if (!std::strcmp(arg, "--video")) {
            if (!needValue(options.video))
                return false;
        } else if (!std::strcmp(arg, "--mode")) {
            if (!needValue(options.mode))
                return false;
        } else if (!std::strcmp(arg, "--data")) {
            if (!needValue(options.dataDir))
                return false;
        } else if (!std::strcmp(arg, "--script")) {
            if (!needValue(options.script))
                return false;
        } else if (!std::strcmp(arg, "--new-game")) {
            options.newGame = true;
        } else if (!std::strcmp(arg, "--stats")) {
            if (!needValue(options.stats))
                return false;
        } else if (!std::strcmp(arg, "--file-log")) {
            if (!needValue(options.fileLog))
                return false;
        } else if (!std::strcmp(arg, "--map")) {
            if (!needValue(options.map))
                return false;
        } else if (!std::strcmp(arg, "--record")) {
            if (!needValue(options.record))
                return false;
        } else if (!std::strcmp(arg, "--replay")) {
            if (!needValue(options.replay))
                return false;
        } else if (!std::strcmp(arg, "--state-log")) {
            if (!needValue(options.stateLog))
                return false;
        } else if (!std::strcmp(arg, "--unpaced")) {
            options.unpaced = true;
        } else if (!std::strcmp(arg, "--host")) {
            options.net.host = true;
        } else if (!std::strcmp(arg, "--join")) {
            if (!needValue(options.net.join))
                return false;
        } else if (!std::strcmp(arg, "--player")) {
            if (!needValue(options.net.player))
                return false;
        } else if (!std::strcmp(arg, "--query")) {
            if (!needValue(options.net.queryAddress))
                return false;
        } else if (!std::strcmp(arg, "--start-with") || !std::strcmp(arg, "--port") ||
                   !std::strcmp(arg, "--discovery-port")) {
            char* end = nullptr;
            // No errno test is needed: on overflow strtol returns LONG_MAX or LONG_MIN, and both
            // fall outside the ranges below.
            const long n = value ? std::strtol(value, &end, 10) : -1;
            const bool players = !std::strcmp(arg, "--start-with");
            // A missing value is tested first, since end is still null then. "0" passes as a port
            // but not as a player count, and the upper limits make the later cast to int32_t
            // lossless.
            if (!value || !end || *end || n < (players ? 1 : 0) || n > (players ? 16 : 65535)) {
                error = std::string(arg) + (players ? " needs a number of players from 1 to 16"
                                                    : " needs a port number from 0 to 65535");
                return false;
            }
            (players                       ? options.net.startPlayers
             : !std::strcmp(arg, "--port") ? options.net.port
                                           : options.net.discoveryPort) = static_cast<int32_t>(n);
            ++i;
        } else if (!std::strcmp(arg, "--frames")) {
            // A missing value and a bad one give the same message. Zero is refused, so "no limit"
            // is had by leaving the option out.
            if (!PositiveNumber(value, options.frames)) {
                error = "--frames needs a positive number";
                return false;
            }
            ++i;
        } else if (!std::strcmp(arg, "--shot")) {
            if (!NumberList(value, options.shots)) {
                error = "--shot needs positive numbers separated by commas";
                return false;
            }
            ++i;
        } else {
            // A bare word that is no option's value ends up here too, such as a file name without
            // its option.
            error = std::string("unknown option ") + arg;
            return false;
        }
    }
    // The level's name goes into a quoted command argument: a quote would end it early and the
    // rest would run as commands.
    if (options.net.host && !options.net.join.empty()) {
        error = "--host and --join exclude each other";
        return false;
    }
    // Without --map the string is empty and find returns npos, so the check passes.
    if (options.map.find('"') != std::string::npos) {
        error = "--map: the file name must not hold a double quote";
        return false;
    }
    if (options.net.host && !options.net.join.empty()) {
        error = "--host and --join exclude each other";
        return false;
    }
    // An empty string stands for "not given", here and in the next check.
    if (!options.record.empty() && !options.replay.empty()) {
        error = "--record and --replay exclude each other";
        return false;
    }
    // The other players' messages are not part of a recording.
    if ((!options.record.empty() || !options.replay.empty()) && options.net.Wanted()) {
        error = "--record and --replay cannot be used in a network session";
        return false;
    }
    return true;
}
