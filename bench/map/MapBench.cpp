// World maps: load time with and without side files, traces per second, the visibility walk,
// and frames per second drawing from the start through the software and GL devices, textured
// (the version-29 map's textures index the game's palette, data/test/quake.pal), at equal pixel
// counts and at the game's own half size for the software device.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/support/BenchData.h"
#include "bench/support/BenchMemory.h"
#include "map/ZMapMakers.h"
#include "map/ZWorldMap.h"
#include "platform/ZSdlWindow.h"
#include "plugin/software/ZSoftwareDevice.h"
#include "plugin/video/ZD3DDevice.h"
#include "render/ZRenderer.h"
#include "render/ZView.h"
#include "tests/support/TestSupport.h"

namespace {

// The largest of the real maps by faces.
const std::string kMap = DUSK_TESTDATA_DIR "/maps/bsp29/lqdm2.bsp";

// A copy of the map in a folder of its own, with or without its side files beside it.
struct MapFolder {
    dusk::test::TempDir dir;
    std::string path;
    explicit MapFolder(bool sideFiles) {
        path = dir.File("level.bsp");
        dusk::test::WriteFile(path, dusk::test::ReadFile(kMap));
        if (sideFiles) {
            ZWorldMap map(nullptr);
            map.LoadMap(path.c_str());
            map.WriteNeighbourFile(map.SideFilePath(".nlf"));
            map.WriteLightFile(map.SideFilePath(".lts"));
        }
    }
};

void Load(benchmark::State& state, bool sideFiles) {
    if (!zbench::HaveOutsideData(state))
        return;
    MapFolder folder(sideFiles);
    for (auto _ : state) {
        ZWorldMap map(nullptr);
        benchmark::DoNotOptimize(map.LoadMap(folder.path.c_str()));
    }
}
void BM_LoadComputingSideData(benchmark::State& state) {
    Load(state, false);
}
void BM_LoadWithSideFiles(benchmark::State& state) {
    Load(state, true);
}
BENCHMARK(BM_LoadComputingSideData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWithSideFiles)->Unit(benchmark::kMillisecond);

// Segments of 256 units from points near the start in random directions.
void Trace(benchmark::State& state) {
    if (!zbench::HaveOutsideData(state))
        return;
    static ZWorldMap map(nullptr);
    static bool loaded = map.LoadMap(kMap.c_str());
    if (!loaded) {
        state.SkipWithError("map missing");
        return;
    }
    const int32_t hull = int32_t(state.range(0)) - 1;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> spread(-200.0f, 200.0f), angle(0.0f, 6.2831853f);
    struct Segment {
        float start[3], move[3];
    };
    std::vector<Segment> segments(4096);
    const float* s = map.StartPosition();
    for (Segment& g : segments) {
        float a = angle(random), b = angle(random) * 0.25f - 0.8f;
        g.start[0] = s[0] + spread(random);
        g.start[1] = s[1] + 2.0f + spread(random) * 0.1f;
        g.start[2] = s[2] + spread(random);
        g.move[0] = 256.0f * std::cos(a) * std::cos(b);
        g.move[1] = 256.0f * std::sin(b);
        g.move[2] = 256.0f * std::sin(a) * std::cos(b);
    }
    size_t i = 0;
    float plane[4];
    for (auto _ : state) {
        const Segment& g = segments[i++ & 4095];
        benchmark::DoNotOptimize(map.TraceHull(g.start, g.move, hull, plane));
    }
    state.SetItemsProcessed(state.iterations());
}
// Argument: 0 the point hull (rays), 1 to 3 the collision hulls.
BENCHMARK(Trace)->DenseRange(0, 3);

// The game's palette, where a map loading from the current folder looks for it.
struct PaletteFolder {
    dusk::test::TempDir dir;
    PaletteFolder() {
        std::filesystem::create_directories(dir.File("data/test"));
        dusk::test::WriteFile(dir.File("data/test/quake.pal"),
                              dusk::test::ReadFile(DUSK_TESTDATA_DIR "/maps/quake.pal"));
    }
};

struct Scene {
    ZRenderer renderer;
    std::unique_ptr<ZWorldMap> map;
    std::unique_ptr<ZView> view;
    int32_t textured = 0; // textures that loaded (0 means untextured faces)

    bool Open(ZVideoDevice* device) {
        renderer.video = device;
        ZInstallMapMakers(renderer);
        {
            PaletteFolder palette;
            dusk::test::ScopedChdir into(palette.dir.Path());
            map.reset(renderer.LoadWorld(kMap.c_str()));
        }
        if (!map)
            return false;
        for (const ZMapTexture& t : map->Textures())
            textured += t.handle != 0;
        map->SetGamma(1.5f);
        view.reset(renderer.CreateView("perspective"));
        view->SetFov(60.0f * 364.0889f);
        view->SetDepthRange(3.2f, 2560.0f);
        const float* s = map->StartPosition();
        float eye[3] = {s[0], s[1] + 22.0f, s[2]};
        float forward[3] = {0, 0, 1}, right[3] = {1, 0, 0}, up[3] = {0, 1, 0};
        view->SetCamera(right, up, forward, eye);
        return true;
    }
    ~Scene() {
        view.reset();
        map.reset();
        renderer.ReleaseAllTextures();
    }
};

void BM_VisibilityWalk(benchmark::State& state) {
    if (!zbench::HaveOutsideData(state))
        return;
    ZSoftwareDevice device(640, 480);
    Scene scene;
    if (!scene.Open(&device)) {
        state.SkipWithError("map missing");
        return;
    }
    scene.view->BeginFrame(0);
    int32_t faces = 0;
    for (auto _ : state)
        faces = scene.map->CollectVisible(scene.view.get());
    state.counters["faces"] = faces;
    state.counters["leaves"] = double(scene.map->VisibleLeaves().size());
}
BENCHMARK(BM_VisibilityWalk)->Unit(benchmark::kMicrosecond);

void DrawFrames(benchmark::State& state, ZVideoDevice* device, int width, int height) {
    if (!zbench::HaveOutsideData(state))
        return;
    const long before = zbench::StatusKiB("VmHWM:");
    Scene scene;
    if (!scene.Open(device)) {
        state.SkipWithError("map missing");
        return;
    }
    if (scene.textured == 0) {
        state.SkipWithError("no texture loaded: the palette is missing");
        return;
    }
    int64_t frames = 0;
    for (auto _ : state) {
        scene.view->BeginFrame(0);
        scene.map->Draw(scene.view.get());
        scene.view->EndFrame();
        ++frames;
    }
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["faces"] = scene.map->FacesDrawn();
    state.counters["textures"] = scene.textured;
    state.counters["pixels"] = double(width) * double(height);
    state.counters["peak_MiB"] = double(zbench::StatusKiB("VmHWM:")) / 1024.0;
    state.counters["grown_MiB"] = double(zbench::StatusKiB("VmHWM:") - before) / 1024.0;
}

// Argument: the picture's width (its height is three quarters of it). 640 is the GL device's
// picture in a 640 x 480 window, the same pixel count; 320 the game's own figure, as the window
// device draws at half the window's size.
void BM_DrawSoftware(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    ZSoftwareDevice device(width, width * 3 / 4);
    DrawFrames(state, &device, width, width * 3 / 4);
}
BENCHMARK(BM_DrawSoftware)
    ->ArgName("width")
    ->Arg(640)
    ->Arg(320)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_DrawGL(benchmark::State& state) {
    if (!dusk::test::EnsureDisplay() || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no display");
        return;
    }
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 640, 480, SDL_WINDOW_OPENGL);
    {
        ZD3DDevice descriptor("bench");
        std::unique_ptr<ZVideoDevice> device(
            window ? descriptor.Create("WindowMode", ZWindowFromSdl(window)) : nullptr);
        if (!device)
            state.SkipWithError("no GL device");
        else
            DrawFrames(state, device.get(), 640, 480);
    }
    if (window)
        SDL_DestroyWindow(window);
}
BENCHMARK(BM_DrawGL)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
