// The launcher's start-up, its dialog's listing and its peak memory, beside peers of the same
// run: the game program's start to its first frame, devlist listing the same plug-ins, and
// devlist's peak memory.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Launcher/LauncherDeviceSettings.h"

#ifndef DUSK_BIN_DIR
#error DUSK_BIN_DIR names the folder of the built programs
#endif

namespace {

// Runs a program in the programs' folder and returns its peak resident size in KiB (-1 when it
// failed); the time is what the caller measures around it.
long RunChild(const char* const* argv) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(DUSK_BIN_DIR) != 0)
            _exit(126);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execv(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

bool HaveDisplay(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (display && *display)
        return true;
    state.SkipWithError("needs an X display (DISPLAY)");
    return false;
}

void RunProgram(benchmark::State& state, const char* const* argv) {
    if (!HaveDisplay(state))
        return;
    long peak = 0;
    for (auto _ : state) {
        const long kib = RunChild(argv);
        if (kib < 0) {
            state.SkipWithError("the program failed");
            return;
        }
        peak = std::max(peak, kib);
    }
    state.counters["peak_KiB"] = static_cast<double>(peak);
}

// Start to the first drawn launcher frame (the launcher ends right after drawing it).
void BM_LauncherFirstFrame(benchmark::State& state) {
    const char* argv[] = {DUSK_BIN_DIR "/launcher", "--first-frame", nullptr};
    RunProgram(state, argv);
}
BENCHMARK(BM_LauncherFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peer: the game program, start to its first frame and out.
void BM_GameFirstFrame(benchmark::State& state) {
    setenv("ALSOFT_DRIVERS", "null", 1);
    const char* argv[] = {DUSK_BIN_DIR "/duskhall",
                          "--video",
                          "SoftwareRenderer",
                          "--mode",
                          "WindowMode",
                          "--frames",
                          "1",
                          nullptr};
    RunProgram(state, argv);
}
BENCHMARK(BM_GameFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The dialog's listing: scanning the plug-ins and reading every device's name and modes.
void BM_DialogListsDevices(benchmark::State& state) {
    if (!HaveDisplay(state))
        return;
    size_t devices = 0;
    for (auto _ : state) {
        LauncherDeviceSettings settings(DUSK_BIN_DIR);
        devices = settings.Devices().size();
        for (size_t i = 0; i < devices; ++i)
            settings.ChooseDevice(static_cast<int>(i));
        benchmark::DoNotOptimize(settings.Modes().size());
    }
    state.counters["devices"] = static_cast<double>(devices);
}
BENCHMARK(BM_DialogListsDevices)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peer: devlist listing the same folder, as a program (its peak memory is the memory peer).
void BM_DevlistLists(benchmark::State& state) {
    const char* argv[] = {DUSK_BIN_DIR "/devlist", nullptr};
    RunProgram(state, argv);
}
BENCHMARK(BM_DevlistLists)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
