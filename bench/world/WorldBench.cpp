// Per-frame cost of the world and the cost of the command language, the two paths every update
// and every saved-game load go through.
#include <benchmark/benchmark.h>

#include <string>

#include "world/ZCommands.h"
#include "world/ZObjBase.h"
#include "world/ZScriptValue.h"
#include "world/ZVerbTable.h"
#include "world/ZWorld.h"

namespace {

// One area lies on each unit of x, wrapped into 0..1023 by the mask, so x = 1030 falls in area 6.
// With every area reported visible, visibility hides no body from the timings.
class Space : public ZObjBase {
  public:
    Space() { SetFlags(kFlagSpace, 0); }
    int32_t AreaAt(const float* p) override { return static_cast<int32_t>(p[0]) & 1023; }
    bool IsAreaVisible(int32_t) override { return true; }
    // The list ends at -1. It lives in the object, so the pointer stays good after the return, but
    // the next call overwrites it.
    const int32_t* AreasNear(int32_t a) override {
        near[0] = a;
        near[1] = a + 1;
        near[2] = -1;
        return near;
    }
    int32_t near[3];
};

class Body : public ZObjBase {
  public:
    // The zeros set beforehand give an absent *pos or *flags a defined value: the origin and no
    // flags.
    ZObjBase* Create(const char* args) override {
        Body* b = new Body;
        float p[3] = {0, 0, 0};
        int32_t f = 0;
        GetArg(args, "*pos", "%f %f %f", &p[0], &p[1], &p[2]);
        GetArg(args, "*flags", "%d", &f);
        b->SetFlags(f, 0);
        b->SetPosition(p);
        return b;
    }
    int32_t Message(const char* verb, const char*) override { return VerbCode(verb); }
    void Update(float dt) override { ticks += dt; }
    void Draw(ZView*) override { ++draws; }
    // Reports a hit at 99% of any move and leaves the plane and hit object unwritten, so the
    // timing holds almost no cost of the body's own shape.
    float Trace(const float*, const float*, ZHitPlane*, ZObjBase**, float) override {
        return 0.99f;
    }
    float ticks = 0;
    int draws = 0;
};

void BM_FrameAndDraw(benchmark::State& state) {
    ZWorld world;
    world.AddObject(new Space, true);
    for (int i = 0; i < state.range(0); ++i) {
        Body* b = new Body;
        b->SetFlags(kFlagUpdate | kFlagDrawMain | kFlagTraced, 0);
        b->SetPosition(static_cast<float>(i), 0, 0);
        world.AddObject(b, true);
    }
    for (auto _ : state) {
        world.Frame(1.0f / 60.0f, 0);
        world.DrawAll(nullptr);
    }
    // Counts one item per body and frame, so the 100 and 1000 runs can be compared per body.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameAndDraw)->Arg(100)->Arg(1000);

void BM_Trace(benchmark::State& state) {
    ZWorld world;
    world.AddObject(new Space, true);
    // The modulus spreads 2000 bodies over 1024 positions: x = 0 to 975 holds two each and the
    // rest one.
    for (int i = 0; i < 2000; ++i) {
        Body* b = new Body;
        b->SetFlags(kFlagTraced, 0);
        b->SetPosition(static_cast<float>(i % 1024), 0, 0);
        world.AddObject(b, true);
    }
    float s[3] = {10, 0, 0}, m[3] = {1, 0, 0};
    for (auto _ : state)
        benchmark::DoNotOptimize(world.Trace(s, m, nullptr, nullptr, 1.0f, nullptr));
}
BENCHMARK(BM_Trace);

void BM_SavedGameLoad(benchmark::State& state) {
    ZFillVerbTable();
    std::string text;
    // Builds 1000 lines, a Create and a Message for each desk, outside the timed loop, so string
    // building is not measured.
    for (int i = 0; i < 500; ++i) {
        text += "Create ZObjStatic \"*pet data/model/desk.pet *pos " + std::to_string(i) +
                ".0 20.0 -330.0 *rot 0.00 90.00 0.00 *scale 1.00 *flags 7\" as desk" +
                std::to_string(i) + "\n";
        text += "Message desk" + std::to_string(i) + " \"켜기 light\"\n";
    }
    for (auto _ : state) {
        // A fresh world each pass keeps the 500 names from piling up; building and destroying it
        // is part of the time.
        ZWorld world;
        world.AddObject(new Space, true);
        world.RegisterClass(new Body, "ZObjStatic");
        RunCommands(&world, text.c_str());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_SavedGameLoad);

void BM_VerbCode(benchmark::State& state) {
    ZFillVerbTable();
    const char* verbs[] = {"켜기", "Play", "애니메이션", "save", "브러시스피어추가", "equal"};
    size_t i = 0;
    // Cycling through the six words keeps one repeated lookup from standing for them all.
    for (auto _ : state)
        benchmark::DoNotOptimize(VerbCode(verbs[i++ % 6]));
}
BENCHMARK(BM_VerbCode);

void BM_ScriptArithmetic(benchmark::State& state) {
    ZScriptValue a, b;
    a.SetInt(7);
    b.SetFloat(2.5f);
    for (auto _ : state) {
        ZScriptValue* r = ZScriptValue::Add(a, b);
        // The sum is itself an operand of the product, so the three operations form one chain.
        r = ZScriptValue::Multiply(*r, b);
        benchmark::DoNotOptimize(ZScriptValue::Less(*r, a));
    }
}
BENCHMARK(BM_ScriptArithmetic);

} // namespace
