#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Starting other programs and watching them end, without a shell; only ZRunProgram waits.
using ZProcessId = int32_t;

// What went wrong when a program could not be started.
enum class ZSpawnError { None, NotFound, NoPath, NotAProgram, Other };

struct ZSpawnRequest {
    const char* program = nullptr; // a path, or a bare name looked up on PATH when searchPath
    const char* const* arguments = nullptr; // argv[1...], ended by null; each one argument
    bool searchPath = false;
    const char* folder = nullptr; // current folder of the new program; null keeps ours
};

// Starts the program. Its first argument is the program as given. The arguments reach it
// exactly as they are: nothing is split, quoted or expanded. It gets our standard streams and no
// other open file. Returns the new process's id, or
// 0 with error set.
ZProcessId ZSpawnProcess(const ZSpawnRequest& request, ZSpawnError* error);

enum class ZProcessState { Running, Exited, Unknown };
// Looks whether a started program has ended (never waits). On Exited, exitCode is its status
// (128 + signal when a signal ended it) and the process is gone from the system's table.
ZProcessState ZPollProcess(ZProcessId process, int32_t* exitCode);

// Runs the program to its end, collecting at most maxOutput bytes of its standard output in
// output (the rest is read and dropped); its standard error is ours. Unlike ZSpawnProcess this
// waits, for helper programs that answer at once. True when it ended with code 0.
bool ZRunProgram(const ZSpawnRequest& request, std::string& output, size_t maxOutput);

// The folder holding the running program ("/usr/games"), empty when the system does not say.
std::string ZProgramFolder();
// The folder of the library or program holding the code address, links followed (its
// companions lie there); empty when the system does not say.
std::string ZModuleFolder(const void* address);

// True when a library of the system's library path loads and exports the symbol.
bool ZSystemLibraryExports(const char* library, const char* symbol);
