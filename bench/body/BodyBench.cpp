// Bodies on the largest real map: one world update with 50 bodies walking and colliding with
// the map and with each other (microseconds, and the share of a 1/60 s update), collide-and-slide
// moves per second beside the single sphere sweeps they are made of, and the peak memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/BenchData.h"
#include "bench/support/BenchMemory.h"
#include "foundation/ZTables.h"
#include "map/ZWorldMap.h"
#include "objects/ZObjSchool.h"
#include "tests/body/BodyFixture.h"
#include "world/ZWorld.h"

namespace {

// The largest of the real maps by faces.
const std::string kMap = DUSK_TESTDATA_DIR "/maps/bsp29/lqdm2.bsp";
constexpr float kUpdate = 1.0f / 60.0f;
constexpr float kWalkSpeed = 41.6f; // the player's walk
constexpr float kDegree = 364.0889f;

// A body of the player's build that walks ahead, turns away when it stops getting anywhere, and
// is met by the others' sweeps.
class Walker : public dusk::test::TestWalker {
  public:
    Walker() { SetFlags(Flags() | kFlagTraced, 0); }
    void PreUpdate(float dt) override {
        float forward[3];
        GetForwardAxis(forward);
        const float move[3] = {forward[0] * kWalkSpeed * dt, 0.0f, forward[2] * kWalkSpeed * dt};
        AddMove(move);
        const float* p = PhysicalPosition();
        const float gone = std::hypot(p[0] - last[0], p[2] - last[2]);
        if (gone < 0.25f * kWalkSpeed * dt && world)
            AddYaw(world->Random().NextRange(60.0f, 180.0f) * kDegree);
        std::copy(p, p + 3, last);
    }
    float last[3] = {0, 0, 0};
};

// The map's level in a world, with bodies standing on its floors around the start.
struct MapWorld {
    ZWorld world;
    ZObjSchool* level = nullptr;
    std::vector<Walker*> walkers;

    explicit MapWorld(int count) {
        ZBuildSharedTables();
        ZObjSchool prototype;
        level = dynamic_cast<ZObjSchool*>(prototype.Create(("*map " + kMap).c_str()));
        if (!level)
            return;
        world.AddObject(level, true);
        world.NameObject(level, "배경");
        const float* start = level->Map()->StartPosition();
        ZRandom& random = world.Random();
        for (int tries = 0; tries < 20000 && int(walkers.size()) < count; ++tries) {
            float p[3] = {start[0] + random.NextRange(-400.0f, 400.0f), start[1] + 8.0f,
                          start[2] + random.NextRange(-400.0f, 400.0f)};
            if (level->AreaAt(p) < 0)
                continue;
            // Down to the floor below, with room for the body above it.
            const float down[3] = {0.0f, -200.0f, 0.0f};
            const float f = world.Trace(p, down, nullptr, nullptr, 8.0f, nullptr);
            if (f >= 1.0f)
                continue;
            p[1] += down[1] * f + 0.5f;
            const float up[3] = {0.0f, 40.0f, 0.0f};
            if (world.Trace(p, up, nullptr, nullptr, 8.0f, nullptr) < 1.0f)
                continue;
            auto* w = new Walker;
            w->SetBodyPosition(p);
            w->AddYaw(random.NextRange(0.0f, 360.0f) * kDegree);
            world.AddObject(w, true);
            walkers.push_back(w);
        }
    }
};

void BM_FiftyBodiesUpdate(benchmark::State& state) {
    if (!zbench::HaveOutsideData(state))
        return;
    zbench::ResetPeak();
    MapWorld w(static_cast<int>(state.range(0)));
    if (int(w.walkers.size()) < state.range(0)) {
        state.SkipWithError("the map has no room for the bodies");
        return;
    }
    // Settle them on the floor first.
    for (int i = 0; i < 60; ++i)
        w.world.Frame(kUpdate, 0);
    std::vector<float> before;
    for (Walker* walker : w.walkers)
        before.insert(before.end(), walker->PhysicalPosition(), walker->PhysicalPosition() + 3);
    const auto began = std::chrono::steady_clock::now();
    for (auto _ : state)
        w.world.Frame(kUpdate, 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    // How far the bodies got, and how many are still inside the map.
    double walked = 0;
    int inside = 0;
    for (size_t i = 0; i < w.walkers.size(); ++i) {
        const float* p = w.walkers[i]->PhysicalPosition();
        walked += std::hypot(p[0] - before[3 * i], p[2] - before[3 * i + 2]);
        inside += w.level->AreaAt(p) >= 0;
    }
    state.counters["bodies"] = static_cast<double>(w.walkers.size());
    state.counters["inside"] = inside;
    state.counters["walked_per_body"] = walked / static_cast<double>(w.walkers.size());
    // The time of one update against its budget at 60 updates a second.
    state.counters["share_of_update"] =
        seconds / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1)) *
        60.0;
    state.counters["peak_MiB"] = static_cast<double>(zbench::StatusKiB("VmHWM:")) / 1024.0;
}
BENCHMARK(BM_FiftyBodiesUpdate)->Arg(50)->Arg(1)->Unit(benchmark::kMicrosecond);

// One collide-and-slide move of a walking step (up to five sweeps of the three spheres each,
// with the step-up) from points around the start, beside one sphere's sweep of the same step.
struct Steps {
    MapWorld w{1};
    std::vector<float> from, move;
    Steps() {
        if (!w.level)
            return;
        const float* start = w.level->Map()->StartPosition();
        ZRandom random;
        while (from.size() < 3 * 1024) {
            float p[3] = {start[0] + random.NextRange(-300.0f, 300.0f), start[1] + 8.0f,
                          start[2] + random.NextRange(-300.0f, 300.0f)};
            if (w.level->AreaAt(p) < 0)
                continue;
            const float a = random.NextRange(0.0f, 6.2831853f);
            from.insert(from.end(), p, p + 3);
            // A long stride, so that many steps meet a wall and slide along it.
            move.insert(move.end(), {16.0f * std::cos(a), 0.0f, 16.0f * std::sin(a)});
        }
    }
};

// Runs one move per iteration through `one` (the body, the start, the move), the steps in turn.
template <typename Move> void EachStep(benchmark::State& state, Move one) {
    if (!zbench::HaveOutsideData(state))
        return;
    static Steps steps;
    if (steps.w.walkers.empty()) {
        state.SkipWithError("the map has no room for a body");
        return;
    }
    size_t i = 0;
    for (auto _ : state) {
        const size_t k = 3 * (i++ & 1023);
        one(*steps.w.walkers[0], &steps.from[k], &steps.move[k]);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SlideMove(benchmark::State& state) {
    EachStep(state, [](Walker& body, const float* from, const float* move) {
        float made[3];
        body.SlideMove(from, move, 0, made);
        benchmark::DoNotOptimize(made);
    });
}
BENCHMARK(BM_SlideMove);

void BM_SphereSweep(benchmark::State& state) {
    EachStep(state, [](Walker& body, const float* from, const float* move) {
        benchmark::DoNotOptimize(body.World()->Trace(from, move, nullptr, nullptr, 8.0f, nullptr));
    });
}
BENCHMARK(BM_SphereSweep);

} // namespace
