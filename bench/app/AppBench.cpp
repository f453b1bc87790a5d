// Cost of the main loop's own work: one scheduler pass (an update and a draw of an empty scene),
// the translation of a display event, a read of the settings file.
#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/ZApp.h"
#include "app/ZScene.h"
#include "platform/ZClock.h"
#include "platform/ZEventTranslate.h"
#include "platform/ZRegistry.h"

namespace {

class StepApp : public ZApp {
  public:
    int32_t Init() override { return 1; }
    void Shutdown() override {}
    ZScene* CreateScene() override { return new ZScene; }
    uint32_t GetTime() override { return time; }
    uint32_t time = 0;
};

void BM_FrameStep(benchmark::State& state) {
    StepApp app;
    app.SetUpdateRate(60.0f);
    app.StartClock();
    for (auto _ : state) {
        app.time = static_cast<uint32_t>(std::ceil(app.NextUpdate()));
        benchmark::DoNotOptimize(app.FrameStep());
    }
}
BENCHMARK(BM_FrameStep);

double Seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The idle game: 600 updates at 60 a second on the real clock with an empty scene. Reports
// the processor time the loop takes while it waits (as a share of one core) and how late each
// update starts against its schedule (microseconds; the clock counts whole milliseconds, so an
// update due at 16.67 ms can start at 17 ms at the earliest).
class IdleScene : public ZScene {
  public:
    explicit IdleScene(ZApp& a) : app(a) {}
    void Update(float) override {
        const double now = Seconds(CLOCK_MONOTONIC) * 1e6;
        lateness.push_back(now - (start + app.NextUpdate()) * 1000.0);
        if (lateness.size() >= 600)
            next = nullptr;
    }
    ZApp& app;
    double start = 0.0; // the clock's milliseconds at the start of the schedule
    std::vector<double> lateness;
};

class IdleApp : public ZApp {
  public:
    int32_t Init() override { return 1; }
    void Shutdown() override {}
    ZScene* CreateScene() override { return scene_ = new IdleScene(*this); }
    uint32_t GetTime() override { return ZTimeGetTime(); }
    IdleScene* scene_ = nullptr;
};

void BM_IdleSchedule(benchmark::State& state) {
    std::vector<double> late;
    double cpu = 0.0, wall = 0.0;
    for (auto _ : state) {
        IdleApp app;
        app.SetUpdateRate(60.0f);
        app.StartClock();
        // The clock's epoch in microseconds is the same as CLOCK_MONOTONIC's on Linux; the
        // milliseconds it counts from are those of the start.
        const double cpu0 = Seconds(CLOCK_PROCESS_CPUTIME_ID), wall0 = Seconds(CLOCK_MONOTONIC);
        app.StepScene(); // makes the scene; counts as the first update
        app.scene_->start = static_cast<double>(app.GetTime() - static_cast<uint32_t>(app.Now()));
        app.scene_->lateness.clear();
        while (app.FrameStep() == 0) {
        }
        cpu += Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
        wall += Seconds(CLOCK_MONOTONIC) - wall0;
        late.insert(late.end(), app.scene_->lateness.begin(), app.scene_->lateness.end());
    }
    std::sort(late.begin(), late.end());
    auto at = [&](double q) {
        return late.empty() ? 0.0
                            : late[static_cast<size_t>(q * static_cast<double>(late.size() - 1))];
    };
    state.counters["cpu_%core"] = wall > 0 ? 100.0 * cpu / wall : 0.0;
    state.counters["late_min_us"] = at(0.0);
    state.counters["late_med_us"] = at(0.5);
    state.counters["late_p99_us"] = at(0.99);
    state.counters["late_max_us"] = at(1.0);
}
BENCHMARK(BM_IdleSchedule)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_TranslateKey(benchmark::State& state) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_w;
    ZMessage out[4];
    for (auto _ : state)
        benchmark::DoNotOptimize(ZTranslateEvent(e, nullptr, out, 4));
}
BENCHMARK(BM_TranslateKey);

void BM_RegistryRead(benchmark::State& state) {
    char folder[] = "/tmp/dusk-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::string path = std::string(folder) + "/registry.ini";
    setenv("DUSK_REGISTRY", path.c_str(), 1);
    ZRegistryWrite(ZRegistryRoot::CurrentUser, "Software\\Bench", "DefaultDevice",
                   "SoftwareRenderer|WindowMode");
    char buffer[128];
    for (auto _ : state)
        benchmark::DoNotOptimize(ZRegistryRead(ZRegistryRoot::CurrentUser, "Software\\Bench",
                                               "DefaultDevice", buffer, sizeof buffer));
    unlink(path.c_str());
    rmdir(folder);
    unsetenv("DUSK_REGISTRY");
}
BENCHMARK(BM_RegistryRead);

} // namespace
