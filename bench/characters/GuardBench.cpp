// The guard's decisions per update, with the sight tests (one line trace through the level each)
// they make, against a standing character's update and a single line trace in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "characters/ZObjNPC.h"
#include "tests/characters/GuardWorld.h"

namespace {

using dusk::test::GuardWorld;

struct Chdir {
    Chdir() : at(dusk::test::BinDir()) {}
    dusk::test::ScopedChdir at;
};

void Report(benchmark::State& state, const ZObjGuard* guard, int64_t testsBefore) {
    const double updates = static_cast<double>(state.iterations());
    state.counters["traces/update"] =
        updates > 0 ? static_cast<double>(guard->SightTests() - testsBefore) / updates : 0.0;
}

// Patrolling with the player out of sight: a look every few seconds, the walk in between.
void BM_GuardPatrolUpdate(benchmark::State& state) {
    Chdir here;
    GuardWorld w;
    w.Place(50, 300);
    ZObjGuard* guard = w.AddGuard(300, 80, 0);
    ZGuardChart chart;
    const char* text = "#r\n이동 걷기 900 8 80\n이동 걷기 300 8 80\n";
    chart.Read(text, std::strlen(text), "r");
    guard->UseChart(chart);
    w.Run(10);
    const int64_t before = guard->SightTests();
    for (auto _ : state)
        w.world.Frame(1.0f / 60.0f, 0);
    Report(state, guard, before);
}
BENCHMARK(BM_GuardPatrolUpdate);

// Chasing a player in view: a look every update.
void BM_GuardChaseUpdate(benchmark::State& state) {
    Chdir here;
    GuardWorld w;
    w.Place(900, 80);
    ZObjGuard* guard = w.AddGuard(300, 80, 0);
    w.RunUntil([&] { return guard->MindState() == ZObjGuard::kChase; }, 600);
    const int64_t before = guard->SightTests();
    for (auto _ : state) {
        w.world.Frame(1.0f / 60.0f, 0);
        // Kept running after a player out of reach: back to the start before it gets there.
        if (guard->MindState() != ZObjGuard::kChase || guard->PhysicalPosition()[0] > 700) {
            state.PauseTiming();
            const float start[3] = {300, 0.5f, 80};
            guard->SetBodyPosition(start);
            if (guard->MindState() != ZObjGuard::kChase)
                guard->BecomeChaser();
            state.ResumeTiming();
        }
    }
    Report(state, guard, before);
}
BENCHMARK(BM_GuardChaseUpdate);

// The peer: a character of the same build standing about, the body's update alone.
void BM_StandingCharacterUpdate(benchmark::State& state) {
    Chdir here;
    GuardWorld w;
    w.Place(50, 300);
    ZObjNPC prototype;
    auto* npc = dynamic_cast<ZObjNPC*>(
        prototype.Create("*pet data/model/guard/guard.pet *pos 300 0.5 80 *gravity"));
    w.Add(npc, "학생");
    w.Run(10);
    for (auto _ : state)
        w.world.Frame(1.0f / 60.0f, 0);
}
BENCHMARK(BM_StandingCharacterUpdate);

// The peer of one sight test: a line through the lit hall.
void BM_OneLineTrace(benchmark::State& state) {
    Chdir here;
    GuardWorld w;
    w.Place(900, 80);
    const float from[3] = {300, 50, 80}, move[3] = {600, -10, 0};
    for (auto _ : state) {
        ZHitPlane plane{};
        ZObjBase* hit = nullptr;
        benchmark::DoNotOptimize(w.world.Trace(from, move, &plane, &hit, 0.0f, nullptr));
    }
}
BENCHMARK(BM_OneLineTrace);

} // namespace
