// The demo as players run it, 600 updates (10 s at 60 a second) on each video device, each run
// in a process of its own: the draw and update times per frame (median, 95th and 99th
// percentile) and the process's peak resident memory, beside the peak of a bare window with a GL
// context (what the GL driver itself takes) measured the same way.
#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/ZGameApp.h"
#include "app/ZScene.h"
#include "bench/support/BenchMemory.h"
#include "devices/ZVideoDevice.h"
#include "tests/support/TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kUpdates = 600;

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Times the game scene's updates and draws; ends and hands over as the scene does.
class TimingScene : public ZScene {
  public:
    TimingScene(ZScene* game, std::vector<double>& u, std::vector<double>& d)
        : inner(game), updates(u), draws(d) {}
    ~TimingScene() override { delete inner; }
    void Update(float dt) override {
        const Clock::time_point start = Clock::now();
        inner->Update(dt);
        updates.push_back(Milliseconds(Clock::now() - start));
        if (inner->next != inner) {
            next = inner->next;
            if (next)
                inner = nullptr; // the application takes the next scene over
        }
    }
    void Draw() override {
        const Clock::time_point start = Clock::now();
        inner->Draw();
        draws.push_back(Milliseconds(Clock::now() - start));
    }

  private:
    ZScene* inner;
    std::vector<double>& updates;
    std::vector<double>& draws;
};

class TimingApp : public ZGameApp {
  public:
    using ZGameApp::ZGameApp;
    ZScene* CreateScene() override {
        const Clock::time_point start = Clock::now();
        ZScene* game = ZGameApp::CreateScene();
        createMs = Milliseconds(Clock::now() - start);
        return game ? new TimingScene(game, updates, draws) : nullptr;
    }
    std::vector<double> updates, draws;
    double createMs = 0;
};

struct DemoFigures {
    double draw[3] = {};   // median, p95, p99 in ms
    double update[3] = {}; // the same
    double peakMiB = 0;
    double createMs = 0; // the game scene's creation: start script and level
    int draws = 0;
    int updates = 0;
    int ok = 0;
};

void Percentiles(std::vector<double> values, double out[3]) {
    if (values.empty())
        return;
    std::sort(values.begin(), values.end());
    const double q[3] = {0.5, 0.95, 0.99};
    for (int i = 0; i < 3; ++i)
        out[i] = values[static_cast<size_t>(q[i] * static_cast<double>(values.size() - 1))];
}

// Runs body in a child process and returns what it wrote.
template <typename Body> DemoFigures InChild(Body body) {
    DemoFigures figures;
    int ends[2];
    if (pipe(ends) != 0)
        return figures;
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        DemoFigures f = body();
        f.peakMiB = static_cast<double>(zbench::StatusKiB("VmHWM:")) / 1024.0;
        (void)!write(ends[1], &f, sizeof f);
        _exit(0);
    }
    close(ends[1]);
    if (child > 0) {
        if (read(ends[0], &figures, sizeof figures) != sizeof figures)
            figures = DemoFigures{};
        waitpid(child, nullptr, 0);
    }
    close(ends[0]);
    return figures;
}

DemoFigures RunDemo(bool software, const std::string& map = {}, int updates = kUpdates) {
    return InChild([software, map, updates] {
        DemoFigures f;
        const std::string bin = dusk::test::BinDir();
        if (chdir(bin.c_str()) != 0)
            return f;
        // No stored choice: without a name the first device, the GL one, is taken.
        setenv("DUSK_REGISTRY", "/nonexistent/duskhall-bench/registry.ini", 1);
        ZGameOptions options;
        if (software) {
            options.video = kSoftwareVideoName;
            options.mode = "WindowMode";
        }
        options.map = map;
        options.frames = updates;
        int32_t result;
        {
            TimingApp app(options);
            result = app.Run(nullptr, "Grelmark", "DuskHall");
            Percentiles(app.draws, f.draw);
            Percentiles(app.updates, f.update);
            f.draws = static_cast<int>(app.draws.size());
            f.updates = static_cast<int>(app.updates.size());
            f.createMs = app.createMs;
        }
        SDL_Quit();
        f.ok = result >= 0 && f.updates >= updates ? 1 : 0;
        return f;
    });
}

// A bare SDL2 window with a GL context that has drawn one frame: the driver's own footprint.
DemoFigures BareGlWindow() {
    return InChild([] {
        DemoFigures f;
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
            return f;
        SDL_Window* window = SDL_CreateWindow("bare", 0, 0, 640, 480, SDL_WINDOW_OPENGL);
        SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
        if (context) {
            SDL_GL_SwapWindow(window);
            f.ok = 1;
            SDL_GL_DeleteContext(context);
        }
        if (window)
            SDL_DestroyWindow(window);
        return f;
    });
}

void Report(benchmark::State& state, const DemoFigures& f) {
    state.counters["draw_med_ms"] = f.draw[0];
    state.counters["draw_p95_ms"] = f.draw[1];
    state.counters["draw_p99_ms"] = f.draw[2];
    state.counters["update_med_ms"] = f.update[0];
    state.counters["update_p95_ms"] = f.update[1];
    state.counters["update_p99_ms"] = f.update[2];
    state.counters["draws"] = f.draws;
    state.counters["peak_MiB"] = f.peakMiB;
}

void Demo(benchmark::State& state, bool software) {
    if (!dusk::test::EnsureDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    DemoFigures f;
    for (auto _ : state)
        f = RunDemo(software);
    if (!f.ok)
        state.SkipWithError("the demo did not run its updates");
    Report(state, f);
}

void BM_DemoSoftware(benchmark::State& state) {
    Demo(state, true);
}
void BM_DemoGL(benchmark::State& state) {
    Demo(state, false);
}
// Start-up with a map named on the command line (a real version-29 map, on the software
// device): the game scene's creation loads that one map, beside the demo's own start.
void BM_StartWithMap(benchmark::State& state) {
    if (!dusk::test::EnsureDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    const bool withMap = state.range(0) != 0;
    DemoFigures f;
    for (auto _ : state)
        f = RunDemo(true, withMap ? dusk::test::TestData("maps/bsp29/lqdm2.bsp") : "", 2);
    if (!f.ok)
        state.SkipWithError("the demo did not run its updates");
    state.counters["create_ms"] = f.createMs;
}
BENCHMARK(BM_StartWithMap)
    ->ArgName("map")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_BareGLWindow(benchmark::State& state) {
    if (!dusk::test::EnsureDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    DemoFigures f;
    for (auto _ : state)
        f = BareGlWindow();
    if (!f.ok)
        state.SkipWithError("no GL context");
    state.counters["peak_MiB"] = f.peakMiB;
}

} // namespace

BENCHMARK(BM_BareGLWindow)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DemoSoftware)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_DemoGL)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
