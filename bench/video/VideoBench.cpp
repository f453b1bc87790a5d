// Frames per second and memory of the GL device on one scene: a few thousand textured,
// light-mapped quads covering a 640 x 480 picture about three times. The software rasteriser
// draws the same scene for comparison (into its memory picture; the GL frame includes presenting
// it in the window).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "bench/software/ZBenchScene.h"
#include "bench/support/BenchMemory.h"
#include "platform/ZSdlWindow.h"
#include "plugin/software/ZSoftwareDevice.h"
#include "plugin/software/ZSoftwareWindowDevice.h"
#include "plugin/video/ZD3DDevice.h"
#include "plugin/video/ZD3DMultipassDevice.h"
#include "tests/support/TestSupport.h"
#include "tests/video/VideoScene.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kPolygons = 3000;
constexpr double kOverdraw = 3.0;

using zbench::StatusKiB;

long StartPeak() {
    zbench::ResetPeak();
    return StatusKiB("VmRSS:");
}

long Baseline() {
    static const long baseline = StartPeak();
    return baseline;
}

void DrawScene(benchmark::State& state, ZVideoDevice* device, long baseline) {
    std::vector<int32_t> textures, lightMaps;
    for (int i = 0; i < 16; ++i) {
        zbench::Image t = zbench::MakeTexture(i);
        int32_t h = device->CreateTexture(&t.header, 0);
        device->UploadTexture(h, &t.header, t.pixels.data(), 0);
        textures.push_back(h);
        zbench::Image l = zbench::MakeLightMap(i);
        h = device->CreateTexture(&l.header, ZTex::LightMap);
        device->UploadTexture(h, &l.header, l.pixels.data(), ZTex::LightMap);
        lightMaps.push_back(h);
    }
    zbench::Scene scene = zbench::MakeScene(kWidth, kHeight, kPolygons, kOverdraw);
    std::vector<uint32_t> flags;
    for (int i = 0; i < scene.Count(); ++i)
        flags.push_back(static_cast<uint32_t>(textures[static_cast<size_t>(scene.texture[i])]) |
                        (static_cast<uint32_t>(lightMaps[static_cast<size_t>(scene.lightMap[i])])
                         << ZDraw::LightMapShift));
    int64_t frames = 0;
    for (auto _ : state) {
        device->BeginFrame(0xFF000000, ZClear::All, 1.0f);
        for (int i = 0; i < scene.Count(); ++i)
            device->DrawPolygon(scene.Polygon(i), flags[static_cast<size_t>(i)], 4);
        device->EndFrame();
        ++frames;
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["Mpixels/s"] = benchmark::Counter(
        static_cast<double>(frames) * scene.coveredPixels / 1e6, benchmark::Counter::kIsRate);
    state.counters["polygons"] = scene.Count();
    state.counters["peak_MiB"] = static_cast<double>(StatusKiB("VmHWM:") - baseline) / 1024.0;
    for (int32_t t : textures)
        device->ReleaseTexture(t);
    for (int32_t l : lightMaps)
        device->ReleaseTexture(l);
}

std::unique_ptr<ZD3DDevice> Descriptor(bool multipass) {
    if (multipass)
        return std::make_unique<ZD3DMultipassDevice>("bench");
    return std::make_unique<ZD3DDevice>("bench");
}

// deviceOnly: the driver is loaded by a first device made and destroyed before measuring, so the
// figure is what the device itself takes; otherwise it includes the driver and its threads,
// which come with choosing the device.
void GLScene(benchmark::State& state, bool multipass, bool deviceOnly = false) {
    long baseline = deviceOnly ? 0 : Baseline();
    if (!dusk::test::EnsureDisplay() || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no display");
        return;
    }
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
    if (deviceOnly) {
        static const long warm = [&] {
            std::unique_ptr<ZD3DDevice> first = Descriptor(multipass);
            std::unique_ptr<ZVideoDevice> device(
                window ? first->Create("WindowMode", ZWindowFromSdl(window)) : nullptr);
            if (device) {
                device->BeginFrame(0, ZClear::All, 1.0f);
                device->EndFrame();
            }
            device.reset();
            return StartPeak();
        }();
        baseline = warm;
    }
    {
        std::unique_ptr<ZD3DDevice> descriptor = Descriptor(multipass);
        std::unique_ptr<ZVideoDevice> device(
            window ? descriptor->Create("WindowMode", ZWindowFromSdl(window)) : nullptr);
        if (!device)
            state.SkipWithError("no GL device");
        else
            DrawScene(state, device.get(), baseline);
    }
    if (window)
        SDL_DestroyWindow(window);
    // The video system stays open: the driver is loaded once for every benchmark of the run.
}

void BM_GLScene(benchmark::State& state) {
    GLScene(state, false);
}
void BM_GLMultipassScene(benchmark::State& state) {
    GLScene(state, true);
}
void BM_GLSceneDeviceMemory(benchmark::State& state) {
    GLScene(state, false, true);
}

// The world-like scene of the video tests: three full-screen layers of 1200 quads each, drawn
// back to front, textures in runs as a map's texture chains give them.
void LayeredScene(benchmark::State& state, ZVideoDevice* device) {
    dusk::test::TestScene scene(device, kWidth, kHeight);
    int64_t frames = 0;
    for (auto _ : state) {
        device->BeginFrame(0xFF000000, ZClear::All, 1.0f);
        scene.Draw();
        device->EndFrame();
        ++frames;
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["polygons"] = scene.PolygonCount();
}

void BM_GLLayeredScene(benchmark::State& state) {
    if (!dusk::test::EnsureDisplay() || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no display");
        return;
    }
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
    {
        std::unique_ptr<ZD3DDevice> descriptor = Descriptor(false);
        std::unique_ptr<ZVideoDevice> device(
            window ? descriptor->Create("WindowMode", ZWindowFromSdl(window)) : nullptr);
        if (!device)
            state.SkipWithError("no GL device");
        else
            LayeredScene(state, device.get());
    }
    if (window)
        SDL_DestroyWindow(window);
}

void BM_SoftwareLayeredScene(benchmark::State& state) {
    ZSoftwareDevice device(kWidth, kHeight);
    LayeredScene(state, &device);
}

// range(0): threads (0: the device's own choice, DUSK_SOFT_THREADS or one per processor).
void BM_SoftwareScene(benchmark::State& state) {
    const long baseline = Baseline();
    ZSoftwareDevice device(kWidth, kHeight, ZPixelLayout(), static_cast<int>(state.range(0)));
    state.counters["threads"] = device.Threads();
    DrawScene(state, &device, baseline);
}

// The same pixel count as the GL device, presented as the game presents it: the window device
// in a window twice the GL window's size (its picture is half the client size).
void BM_SoftwareWindowScene(benchmark::State& state) {
    const long baseline = Baseline();
    if (!dusk::test::EnsureDisplay() || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no display");
        return;
    }
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 2 * kWidth, 2 * kHeight, 0);
    if (!window) {
        state.SkipWithError("no window");
        return;
    }
    {
        ZSoftwareWindowDevice device(ZWindowFromSdl(window));
        state.counters["threads"] = device.Threads();
        DrawScene(state, &device, baseline);
    }
    SDL_DestroyWindow(window);
}

BENCHMARK(BM_GLScene)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_GLMultipassScene)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_GLSceneDeviceMemory)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_GLLayeredScene)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_SoftwareLayeredScene)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_SoftwareScene)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();
BENCHMARK(BM_SoftwareWindowScene)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

} // namespace
