// Cost of the main loop's own work: one scheduler pass (an update and a draw of an empty scene),
// the translation of a display event, a read of the settings file.
#include <SDL.h>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "app/ZApp.h"
#include "app/ZScene.h"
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
