// A thousand living particles, moved and drawn each frame, on both video devices. The peer in
// the same run is the same number of quads of the same screen size sent straight to the device,
// so the ratio is what the particle step, the view's projection and clipping add.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <memory>
#include <vector>

#include "devices/ZVideoDevice.h"
#include "foundation/ZRandom.h"
#include "foundation/ZTables.h"
#include "objects/ZParticleSystem.h"
#include "platform/ZSdlWindow.h"
#include "plugin/software/ZSoftwareDevice.h"
#include "plugin/video/ZD3DDevice.h"
#include "render/ZRenderer.h"
#include "render/ZView.h"
#include "render/ZWorldQuad.h"
#include "tests/support/TestSupport.h"

namespace {

// Times the same frame loop over two kinds of content on two devices. Particles and PlainQuads
// take a ready device, build their content before timing and release their texture at the end.
// OnSoftware and OnGL own the device and pass it to the function named by the template argument,
// so it outlives what that function makes with it. One more benchmark steps the particles without
// a device.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kParticles = 1000;

// Fill loops until Living() reaches kParticles, so the capacity, rate and life set here have to
// allow that many particles at once; with less the loop would not end.
ZParticleKind ThousandKind() {
    ZParticleKind k;
    k.capacity = kParticles;
    float* v = k.values;
    v[ZParticleKind::kRed] = v[ZParticleKind::kGreen] = v[ZParticleKind::kBlue] = 0.6f;
    v[ZParticleKind::kAlpha] = 1.0f;
    v[ZParticleKind::kSize] = 2.0f;
    v[ZParticleKind::kLife] = 1e4f;
    v[ZParticleKind::kSpeed] = 2.0f;
    v[ZParticleKind::kSpread] = 3.1f;
    v[ZParticleKind::kRate] = 1e5f;
    v[ZParticleKind::kJitterX] = 60.0f;
    v[ZParticleKind::kJitterY] = 40.0f;
    v[ZParticleKind::kJitterZ] = 20.0f;
    return k;
}

// An emitter with its thousand particles all living.
void Fill(ZParticleSystem& system, ZRandom& random) {
    const float at[3] = {0, 0, 0}, dir[3] = {0, 1, 0}, box[3] = {1e4f, 1e4f, 1e4f};
    system.Setup(ThousandKind(), at, dir, box, 1.0f);
    while (system.Living() < kParticles)
        system.Update(1.0f / 60.0f, random);
}

// A 32 x 32 white-centred sprite texture.
int32_t SpriteTexture(ZVideoDevice* device) {
    ZBitmapInfoHeader h{};
    // 40 is the byte size of a standard bitmap info header. At 24 bits a row takes 32 * 3 = 96
    // bytes, already a multiple of four, so the rows need no padding.
    h.size = 40;
    h.width = 32;
    h.height = 32;
    h.planes = 1;
    h.bitCount = 24;
    std::vector<uint8_t> pixels(32 * 32 * 3);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Brightness falls with the squared distance from texel (16, 16): 255 at the centre,
            // 255 - 64 = 191 eight texels away. The test against 256 keeps 255 - d from going
            // negative and wrapping in the unsigned byte.
            const int d = (x - 16) * (x - 16) + (y - 16) * (y - 16);
            const uint8_t c = d < 256 ? uint8_t(255 - d) : 0;
            for (int k = 0; k < 3; ++k)
                pixels[size_t((y * 32 + x) * 3 + k)] = c;
        }
    const int32_t t = device->CreateTexture(&h, 0);
    device->UploadTexture(t, &h, pixels.data(), 0);
    return t;
}

void Particles(benchmark::State& state, ZVideoDevice* device) {
    ZBuildSharedTables();
    ZRenderer renderer;
    renderer.video = device;
    std::unique_ptr<ZView> view(renderer.CreateView("perspective"));
    // The eye is 100 units from the emitter at the origin and looks along +Z towards it. The
    // sprite size and rhw in PlainQuads rest on this distance, so the two must change together.
    const float right[3] = {1, 0, 0}, up[3] = {0, 1, 0}, forward[3] = {0, 0, 1},
                eye[3] = {0, 0, -100};
    view->SetCamera(right, up, forward, eye);
    const int32_t texture = SpriteTexture(device);
    ZParticleSystem system;
    ZRandom random(1);
    Fill(system, random);
    for (auto _ : state) {
        view->BeginFrame(0);
        system.Update(1.0f / 60.0f, random);
        system.Draw(view.get(), texture);
        view->EndFrame();
    }
    state.counters["particles"] = system.Living();
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    device->ReleaseTexture(texture);
}

// The peer: as many quads of the particles' screen size, already projected, straight to the
// device.
void PlainQuads(benchmark::State& state, ZVideoDevice* device) {
    const int32_t texture = SpriteTexture(device);
    ZRandom random(1);
    std::vector<ZVertex> vertices(size_t(kParticles) * 4);
    // Half the screen width, 320 pixels, covers 100 units at that distance, so the 1-unit half of
    // a sprite spans 320 / 100 = 3.2 pixels.
    const float half = 3.2f; // half of a 2-unit sprite 100 units away at 90 degrees
    for (int i = 0; i < kParticles; ++i) {
        // These ranges keep each quad wholly inside the 640 x 480 screen: x stays within 196.8 to
        // 443.2.
        const float x = random.NextRange(200, 440), y = random.NextRange(140, 340);
        const float xs[4] = {x - half, x + half, x + half, x - half};
        const float ys[4] = {y - half, y - half, y + half, y + half};
        for (int k = 0; k < 4; ++k) {
            ZVertex& v = vertices[size_t(i * 4 + k)];
            v = ZVertex{};
            v.sx = xs[k];
            v.sy = ys[k];
            v.sz = 0.5f;
            // The reciprocal of the depth, 1 / 100. The 0x99 in the colour below is 153 = 0.6 *
            // 255, the grey that ThousandKind sets.
            v.rhw = 0.01f;
            v.colour = 0xFF999999u;
            v.u = (k == 1 || k == 2) ? 1.0f : 0.0f;
            v.v = k >= 2 ? 1.0f : 0.0f;
        }
    }
    const uint32_t flags = ZGlowDrawFlags(texture);
    for (auto _ : state) {
        device->BeginFrame(0, ZClear::All, 1.0f);
        for (int i = 0; i < kParticles; ++i) {
            ZVertex* list[5] = {&vertices[size_t(i * 4)], &vertices[size_t(i * 4 + 1)],
                                &vertices[size_t(i * 4 + 2)], &vertices[size_t(i * 4 + 3)],
                                nullptr};
            device->DrawPolygon(list, flags, 4);
        }
        device->EndFrame();
    }
    state.counters["quads"] = kParticles;
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    device->ReleaseTexture(texture);
}

template <void (*Run)(benchmark::State&, ZVideoDevice*)> void OnSoftware(benchmark::State& state) {
    ZSoftwareDevice device(kWidth, kHeight);
    Run(state, &device);
}

template <void (*Run)(benchmark::State&, ZVideoDevice*)> void OnGL(benchmark::State& state) {
    if (!dusk::test::EnsureDisplay() || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no display");
        return;
    }
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
    {
        // The inner scope destroys the device before SDL_DestroyWindow, since the device draws
        // into that window. A failed window leaves the device null and ends in the same skip.
        ZD3DDevice descriptor("bench");
        std::unique_ptr<ZVideoDevice> device(
            window ? descriptor.Create("WindowMode", ZWindowFromSdl(window)) : nullptr);
        if (!device)
            state.SkipWithError("no GL device");
        else
            Run(state, device.get());
    }
    if (window)
        SDL_DestroyWindow(window);
}

void BM_SoftwareThousandParticles(benchmark::State& state) {
    OnSoftware<&Particles>(state);
}
void BM_SoftwareThousandPlainQuads(benchmark::State& state) {
    OnSoftware<&PlainQuads>(state);
}
void BM_GLThousandParticles(benchmark::State& state) {
    OnGL<&Particles>(state);
}
void BM_GLThousandPlainQuads(benchmark::State& state) {
    OnGL<&PlainQuads>(state);
}

// The particle step alone, without drawing.
void BM_ThousandParticlesStep(benchmark::State& state) {
    ZParticleSystem system;
    ZRandom random(1);
    Fill(system, random);
    for (auto _ : state) {
        system.Update(1.0f / 60.0f, random);
        benchmark::DoNotOptimize(system.Particles().data());
    }
    state.counters["particles"] = system.Living();
}

} // namespace

// Benchmarks run in the order of registration, so the plain quads of each device are timed right
// before its particles. The step alone reports in nanoseconds, the default unit.
BENCHMARK(BM_ThousandParticlesStep);
BENCHMARK(BM_SoftwareThousandPlainQuads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoftwareThousandParticles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GLThousandPlainQuads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GLThousandParticles)->Unit(benchmark::kMillisecond);
