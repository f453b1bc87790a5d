#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class ZWorld;

// A hash of everything a replay must reproduce: the clocks, the state of the world's random
// generator and every object's class, name, flags, area, position (for bodies also the
// physical and displayed positions, orientation, motion and clock) and named variables, and the
// script interpreter's global variables. Objects are taken in the world's list order. What
// follows the audio device's playback (the sound manager's overlay flag) is left out: the mixer
// plays at the clock's pace, a replay may not.
uint64_t ZWorldStateHash(ZWorld& world);

// The state log: one line per update, "<update> <hash as 16 hex digits>".
class ZStateLog {
  public:
    ZStateLog() = default;
    ~ZStateLog();
    ZStateLog(const ZStateLog&) = delete;
    ZStateLog& operator=(const ZStateLog&) = delete;

    bool Open(const char* path, std::string& reason);
    void Write(int64_t update, uint64_t hash);
    // False when a line could not be written.
    bool Close();
    bool IsOpen() const { return file != nullptr; }

  private:
    std::FILE* file = nullptr;
    bool failed = false;
};

// The first update at which two state logs differ (a different hash, or a line only one of them
// has), or -1 when they agree line for line.
int64_t ZFirstDifferentUpdate(const std::string& logA, const std::string& logB);
