// What recorded play costs beside the update it serves: the state log's hash of the demo world
// and the reading and writing of recordings, against one replayed update of the demo walk (the
// input, the scene's update and its draw through a device that draws nothing).
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/ZGameScene.h"
#include "app/ZInputRecorder.h"
#include "app/ZRecording.h"
#include "app/ZStateLog.h"
#include "devices/ZVideoDevice.h"
#include "render/ZCurrentRenderer.h"
#include "render/ZRenderer.h"
#include "tests/game/WalkRecording.h"
#include "tests/support/TestSupport.h"
#include "ui/ZActionMap.h"

namespace {

class BlindVideo : public ZVideoDevice {
  public:
    int32_t GetWidth() override { return 640; }
    int32_t GetHeight() override { return 480; }
};

// The demo started in the build's folder and fed the recorded walk.
class ReplayedDemo {
  public:
    ReplayedDemo() : here(dusk::test::BinDir()) {
        recording = dusk::test::MakeRecording(dusk::test::Walk(), 7);
        renderer.video = &video;
        ZSetCurrentRenderer(&renderer);
        Restart();
    }
    ~ReplayedDemo() {
        scene.reset();
        ZTheActionMap().SetDevices(nullptr, nullptr);
        ZTheActionMap().SetIme(nullptr);
        ZSetCurrentRenderer(nullptr);
    }
    void Restart() {
        scene.reset();
        ZGameSceneSettings settings;
        input = dusk::test::ReplayInput(recording, settings);
        scene = std::make_unique<ZGameScene>(&renderer, settings);
        ZTheActionMap().LoadActionMap("data/misc/keyset.txt");
    }
    void Step() {
        input->Update(0);
        scene->Update(1.0f / 60.0f);
        scene->Draw();
    }

    dusk::test::ScopedChdir here;
    ZRecording recording;
    BlindVideo video;
    ZRenderer renderer;
    std::unique_ptr<ZInputRecorder> input;
    std::unique_ptr<ZGameScene> scene;
};

void BM_ReplayedUpdate(benchmark::State& state) {
    ReplayedDemo demo;
    for (auto _ : state) {
        if (demo.input->Finished()) {
            state.PauseTiming();
            demo.Restart();
            state.ResumeTiming();
        }
        demo.Step();
    }
}

void BM_StateHash(benchmark::State& state) {
    ReplayedDemo demo;
    // In the classroom, with every object of the walk made.
    while (demo.input->Updates() < dusk::test::StartOf("crouch"))
        demo.Step();
    uint64_t sum = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(sum += ZWorldStateHash(*demo.scene));
    state.counters["objects"] = 0;
    for (void* v = demo.scene->Objects().First(); v; v = demo.scene->Objects().Next())
        state.counters["objects"] += 1;
}

// Reading a recording, per update it holds.
void BM_ParseRecording(benchmark::State& state) {
    const ZRecording walk = dusk::test::MakeRecording(dusk::test::Walk(), 7);
    const std::vector<uint8_t> bytes = ZEncodeRecording(walk);
    for (auto _ : state) {
        ZRecording out;
        std::string reason;
        benchmark::DoNotOptimize(ZParseRecording(bytes, out, reason));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(walk.updates.size()));
}

// Encoding one update's record, as the writer does before it hands the bytes to the file.
void BM_EncodeFrame(benchmark::State& state) {
    ZInputFrame frame;
    frame.SetKey(87, true);
    frame.mouseX = 5;
    std::vector<uint8_t> out;
    for (auto _ : state) {
        out.clear();
        ZEncodeInputFrame(frame, out);
        benchmark::DoNotOptimize(out.data());
    }
}

} // namespace

BENCHMARK(BM_ReplayedUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StateHash)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseRecording)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeFrame)->Unit(benchmark::kNanosecond);
