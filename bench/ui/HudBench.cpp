// The heads-up display's cost per frame on the software rasteriser and on the GL device: the
// display with its compass, pointer and a blinking notice over the demo's painted icons, against
// an empty frame of the same device in the same run (the difference is the display's cost).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "body/ZItemHolder.h"
#include "foundation/ZFile.h"
#include "platform/ZSdlWindow.h"
#include "plugin/software/ZSoftwareDevice.h"
#include "plugin/video/ZD3DDevice.h"
#include "render/ZCurrentRenderer.h"
#include "render/ZRenderer.h"
#include "render/ZView.h"
#include "tests/support/TestSupport.h"
#include "ui/ZObjCompass.h"
#include "ui/ZObjHud.h"
#include "world/ZColorTable.h"
#include "world/ZCommands.h"
#include "world/ZItemTable.h"
#include "world/ZWorld.h"

namespace {

// Runs the same frame loop on a software device and on a GL device, once with the heads-up display
// drawn and once without. Frames mounts the demo's pack, builds a renderer, view and world around
// the device it is given, and times BeginFrame to EndFrame; GLFrames first makes the window and
// device it needs. Both variants do identical setup, so inside the timed loop they differ only by
// the two Draw calls. The renderer lets go of the device before the caller destroys it.
constexpr int kWidth = 640, kHeight = 480;

// An item holder with constant answers and empty setters, so each frame is drawn from the same
// heading and held item.
class BenchHolder : public ZObjBase, public ZItemHolder {
  public:
    void AddItem(const char*) override {}
    void AddDiaryPage(const char*) override {}
    void SelectItem(const char*) override {}
    void SetPieceFlag(int32_t) override {}
    int32_t GetPieceFlag(int32_t) override { return 0; }
    float Heading() override { return 37.0f; }
    const char* HeldItem() override { return "열쇠"; }
    const char* PointerIcon() override { return "손_g"; }
};

// Draws frames on a device, with or without the display; the demo's data is read from the
// build's folder.
void Frames(benchmark::State& state, ZVideoDevice* device, bool withHud) {
    // Must come first: the pack and table paths below are relative to this folder.
    dusk::test::ScopedChdir cd(dusk::test::BinDir());
    ZMountPack("duskhall.nop");
    ZGlobalColorTable().Load("data/misc/gui/color.ini");
    ZGlobalItemTable().Load("data/misc/item.ini");
    ZRenderer renderer;
    renderer.video = device;
    ZSetCurrentRenderer(&renderer);
    {
        // The enclosing block ends the view and world before the textures are released and the
        // renderer is detached below.
        std::unique_ptr<ZView> view(renderer.CreateView(nullptr));
        ZWorld world;
        auto* holder = new BenchHolder();
        world.AddObject(holder, true);
        world.NameObject(holder, "유저");
        // The makers serve only as factories; the objects Create returns are the ones added to the
        // world and drawn.
        ZObjHud hudMaker;
        ZObjCompass compassMaker;
        ZObjBase* hud = hudMaker.Create("");
        ZObjBase* compass = compassMaker.Create("");
        world.AddObject(hud, true);
        world.NameObject(hud, "허드");
        world.AddObject(compass, true);
        world.NameObject(compass, "나침반");
        hud->Message("아이콘", "가방");
        auto* display = dynamic_cast<ZObjHud*>(hud);
        // There is no early return: after SkipWithError the timed loop runs zero times and the
        // clean-up below still happens. The empty-frame run makes the same check.
        if (!display || !display->Icons() || display->Icons()->Count() == 0)
            state.SkipWithError("the demo's icons are not painted");
        int64_t frames = 0;
        for (auto _ : state) {
            view->BeginFrame(0);
            if (withHud) {
                hud->Draw(view.get());
                compass->Draw(view.get());
            }
            view->EndFrame();
            ++frames;
        }
        state.counters["fps"] =
            benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
        if (display)
            state.counters["icons"] = display->LastIconCount() + 3;
    }
    // Textures are released while renderer.video still points at the device. The pointer is then
    // cleared because the device belongs to the caller.
    renderer.ReleaseAllTextures();
    renderer.video = nullptr;
    ZSetCurrentRenderer(nullptr);
    ZUnmountPacks();
}

void BM_SoftwareEmptyFrame(benchmark::State& state) {
    ZSoftwareDevice device(kWidth, kHeight);
    Frames(state, &device, false);
}
void BM_SoftwareHudFrame(benchmark::State& state) {
    ZSoftwareDevice device(kWidth, kHeight);
    Frames(state, &device, true);
}

void GLFrames(benchmark::State& state, bool withHud) {
    if (!dusk::test::EnsureDisplay() || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no display");
        return;
    }
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
    {
        // The device lives in its own block so that it is destroyed before the window it was made
        // for. If the window could not be made, the device stays null and the run is skipped.
        ZD3DDevice descriptor("bench");
        std::unique_ptr<ZVideoDevice> device(
            window ? descriptor.Create("WindowMode", ZWindowFromSdl(window)) : nullptr);
        if (!device)
            state.SkipWithError("no GL device");
        else
            Frames(state, device.get(), withHud);
    }
    if (window)
        SDL_DestroyWindow(window);
}
void BM_GLEmptyFrame(benchmark::State& state) {
    GLFrames(state, false);
}
void BM_GLHudFrame(benchmark::State& state) {
    GLFrames(state, true);
}

} // namespace

BENCHMARK(BM_SoftwareEmptyFrame);
BENCHMARK(BM_SoftwareHudFrame);
BENCHMARK(BM_GLEmptyFrame);
BENCHMARK(BM_GLHudFrame);
