// Software rasteriser speed: fill rate of its spans, and frames per second of a scene of a few
// thousand textured, light-mapped quads covering a 640 x 480 picture about three times.
#include <benchmark/benchmark.h>
#include <memory>
#include <sys/resource.h>

#include "bench/software/ZBenchScene.h"
#include "plugin/software/ZSoftwareDevice.h"

namespace {

// Times a ZSoftwareDevice on images and quads generated in memory, so no data files are read.
// Loaded builds a device with its textures and light maps and turns their indices into draw flags;
// FillRate redraws one large quad with them, while BM_Scene replays a whole generated scene
// between BeginFrame and EndFrame. Setup stays outside the timed loops, and the pixel figures are
// differences of the device's PixelsDrawn counter taken around them.
constexpr int Width = 640;
constexpr int Height = 480;

struct Loaded {
    std::unique_ptr<ZSoftwareDevice> device;
    std::vector<int32_t> textures, lightMaps;

    Loaded(int textureCount, int lightMapCount)
        : device(std::make_unique<ZSoftwareDevice>(Width, Height)) {
        for (int i = 0; i < textureCount; ++i) {
            zbench::Image image = zbench::MakeTexture(i);
            int32_t h = device->CreateTexture(&image.header, 0);
            device->UploadTexture(h, &image.header, image.pixels.data(), 0);
            textures.push_back(h);
        }
        for (int i = 0; i < lightMapCount; ++i) {
            zbench::Image image = zbench::MakeLightMap(i);
            int32_t h = device->CreateTexture(&image.header, ZTex::LightMap);
            device->UploadTexture(h, &image.header, image.pixels.data(), ZTex::LightMap);
            lightMaps.push_back(h);
        }
    }
    // Packs both handles into one word, the light map's moved up by LightMapShift, so a texture
    // handle must fit in the bits below it. A negative index leaves its part zero; other indices
    // must be below the counts given to the constructor.
    uint32_t Flags(int texture, int lightMap) const {
        uint32_t flags = 0;
        if (texture >= 0)
            flags |= static_cast<uint32_t>(textures[texture]);
        if (lightMap >= 0)
            flags |= static_cast<uint32_t>(lightMaps[lightMap]) << ZDraw::LightMapShift;
        return flags;
    }
};

// The peak covers the whole process and never falls, so a later benchmark's figure includes what
// earlier ones took. Linux gives ru_maxrss in KiB.
long PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// One full-picture quad per iteration; items are pixels written.
void FillRate(benchmark::State& state, int textures, bool lightMap, uint32_t extraFlags) {
    Loaded loaded(1, 1);
    const float r = Width - 1, b = Height - 1;
    ZVertex v[4] = {};
    // Ten repeats over 640 pixels and 7.5 over 480 both make one repeat about 64 pixels, so the
    // 128-texel texture is stepped through at about two texels per pixel.
    const float uv[4][2] = {{0, 0}, {10, 0}, {10, 7.5f}, {0, 7.5f}};
    const float xy[4][2] = {{0, 0}, {r, 0}, {r, b}, {0, b}};
    ZVertex* list[5];
    for (int k = 0; k < 4; ++k) {
        v[k].sx = xy[k][0];
        v[k].sy = xy[k][1];
        v[k].sz = 0.5f;
        v[k].colour = 0xFF808080 + k * 0x102030;
        v[k].u = uv[k][0];
        v[k].v = uv[k][1];
        v[k].lu = uv[k][0] / 10;
        v[k].lv = uv[k][1] / 7.5f;
        list[k] = &v[k];
    }
    list[4] = nullptr;
    const uint32_t flags = loaded.Flags(textures ? 0 : -1, lightMap ? 0 : -1) | extraFlags;
    const uint64_t before = loaded.device->PixelsDrawn();
    for (auto _ : state) {
        loaded.device->DrawPolygon(list, flags, 4);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(loaded.device->PixelsDrawn() - before));
    state.SetLabel("pixels/s");
}

void BM_FillTexturedLightMapped(benchmark::State& state) {
    FillRate(state, 1, true, 0);
}
void BM_FillTextured(benchmark::State& state) {
    FillRate(state, 1, false, 0);
}
void BM_FillColoured(benchmark::State& state) {
    FillRate(state, 0, false, 0);
}
void BM_FillTexturedLightMappedAdditive(benchmark::State& state) {
    FillRate(state, 1, true, ZDraw::Blend(ZDraw::BlendAdd));
}

// The comparison scene; items are frames.
void BM_Scene(benchmark::State& state) {
    const int polygons = static_cast<int>(state.range(0));
    // Made before Loaded, which needs its texture and light-map counts.
    zbench::Scene scene = zbench::MakeScene(Width, Height, polygons, 3.0);
    Loaded loaded(scene.textures, scene.lightMaps);
    std::vector<uint32_t> flags;
    for (int i = 0; i < scene.Count(); ++i)
        flags.push_back(loaded.Flags(scene.texture[i], scene.lightMap[i]));
    const uint64_t before = loaded.device->PixelsDrawn();
    for (auto _ : state) {
        loaded.device->BeginFrame(0, ZClear::All, 1.0f);
        for (int i = 0; i < scene.Count(); ++i)
            loaded.device->DrawPolygon(scene.Polygon(i), flags[i], 4);
        loaded.device->EndFrame();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("frames/s");
    // Pixels written per frame, averaged over the loop; covered_per_frame is instead the quads'
    // geometric area, about 3 x 640 x 480 = 921600.
    state.counters["pixels_per_frame"] =
        static_cast<double>(loaded.device->PixelsDrawn() - before) / state.iterations();
    state.counters["covered_per_frame"] = scene.coveredPixels;
    state.counters["device_bytes"] = static_cast<double>(loaded.device->MemoryBytes());
    state.counters["peak_rss_kib"] = static_cast<double>(PeakResidentKiB());
}

} // namespace

BENCHMARK(BM_FillTexturedLightMapped);
BENCHMARK(BM_FillTextured);
BENCHMARK(BM_FillColoured);
BENCHMARK(BM_FillTexturedLightMappedAdditive);
// The total area stays near three screens, so more quads means smaller ones: a mean of about 922
// pixels each at 1000 and 154 at 6000. This shifts the work from pixels towards per-polygon cost.
BENCHMARK(BM_Scene)->Arg(1000)->Arg(3000)->Arg(6000)->Unit(benchmark::kMillisecond);
