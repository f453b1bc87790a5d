// The demo's title as players see it, on each video device, each run in a process of its own:
// the time from the start to the title's first frame, from "new game" to the first frame in the
// school, the title's and the school's draw time per frame (median; the school is the title's
// peer in the same run), and the process's peak resident memory on the title and in the school.
#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/ZGameApp.h"
#include "app/ZGameScene.h"
#include "app/ZScene.h"
#include "bench/support/BenchMemory.h"
#include "devices/ZVideoDevice.h"
#include "script/ZScriptParser.h"
#include "tests/support/TestSupport.h"
#include "ui/ZObjTitle.h"

namespace {

using Clock = std::chrono::steady_clock;

// The parent forks a child that plays the real game, and the child sends its figures back through
// a pipe. In the child, TitleTimingApp wraps the scene the game creates in a TitleTimingScene,
// which forwards updates and draws, takes the times and starts the new game itself. The figures
// are complete once the school has drawn its full count of frames; then ok is set and the scene
// ends the run. Title turns the figures into counters, or skips with an error when ok is still 0.
constexpr int kTitleFrames = 240;
constexpr int kSchoolFrames = 240;

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Sorts its own copy, so the caller's samples keep their order. An even count gives the upper of
// the two middle values: 240 samples yield v[120], the 121st smallest.
double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Crosses the pipe as raw bytes, so it must hold plain values and no strings, vectors or pointers.
struct TitleFigures {
    double startToTitleMs = 0;
    double newGameToSchoolMs = 0;
    double titleDrawMs = 0;
    double schoolDrawMs = 0;
    double titlePeakMiB = 0;
    double schoolPeakMiB = 0;
    int ok = 0;
};

// Times the draws of the game scene: the title's menus first (its logos skipped), then, once
// "new game" has been chosen through the script's variable, the school's.
class TitleTimingScene : public ZScene {
  public:
    // Takes ownership of the game scene; the destructor deletes it.
    TitleTimingScene(ZScene* game, Clock::time_point start, TitleFigures& f)
        : inner(game), start(start), figures(f) {}
    ~TitleTimingScene() override { delete inner; }
    void Update(float dt) override {
        inner->Update(dt);
        // A scene whose next is itself wants to stay. A different value is passed on through this
        // wrapper's own next, since the app sees the wrapper and not the scene inside.
        if (inner->next != inner) {
            next = inner->next;
            if (next)
                inner = nullptr;
        }
    }
    void Draw() override {
        // The state is told from the objects in the world, looked up before the clock is read so
        // that the search stays out of the draw time. A scene of another type gives null, and its
        // frames are drawn but not recorded.
        auto* world = dynamic_cast<ZGameScene*>(inner);
        const bool title = world && world->FindObject("메뉴");
        const bool school = world && world->FindObject("유저");
        const Clock::time_point t0 = Clock::now();
        inner->Draw();
        const Clock::time_point t1 = Clock::now();
        if (title && !school) {
            if (titleDraws.empty())
                figures.startToTitleMs = Milliseconds(t1 - start);
            titleDraws.push_back(Milliseconds(t1 - t0));
            // Equality makes this happen once, on the 240th title frame. Title frames drawn after
            // it, while the school is not there yet, still join the median.
            if (titleDraws.size() == kTitleFrames) {
                // VmHWM is the highest resident size so far, so it has to be read before the new
                // game starts loading. KiB over 1024 gives MiB.
                figures.titlePeakMiB = static_cast<double>(zbench::StatusKiB("VmHWM:")) / 1024.0;
                if (auto* parser =
                        dynamic_cast<ZScriptParser*>(world->FindObject("ScriptParser"))) {
                    parser->FindOrCreateGlobal("$GameStatus")->SetString("New");
                    chosen = Clock::now();
                }
            }
        } else if (school) {
            // Without a script parser chosen keeps its zero value, and this time stays 0 instead
            // of being counted from the clock's epoch.
            if (schoolDraws.empty() && chosen != Clock::time_point{})
                figures.newGameToSchoolMs = Milliseconds(t1 - chosen);
            schoolDraws.push_back(Milliseconds(t1 - t0));
            if (schoolDraws.size() == kSchoolFrames) {
                figures.schoolPeakMiB = static_cast<double>(zbench::StatusKiB("VmHWM:")) / 1024.0;
                figures.titleDrawMs = Median(titleDraws);
                figures.schoolDrawMs = Median(schoolDraws);
                figures.ok = 1;
                next = nullptr; // done
            }
        }
    }

  private:
    ZScene* inner;
    Clock::time_point start, chosen{};
    TitleFigures& figures;
    std::vector<double> titleDraws, schoolDraws;
};

// The clock starts when ZGameApp's constructor has returned, as the base is built before the
// members.
class TitleTimingApp : public ZGameApp {
  public:
    TitleTimingApp(const ZGameOptions& options, TitleFigures& f)
        : ZGameApp(options), figures(f), start(Clock::now()) {}
    ZScene* CreateScene() override {
        ZScene* game = ZGameApp::CreateScene();
        return game ? new TitleTimingScene(game, start, figures) : nullptr;
    }
    TitleFigures& figures;
    Clock::time_point start;
};

// A failed pipe, a failed fork or a short read all come back as zero figures with ok 0.
TitleFigures RunTitle(bool software) {
    TitleFigures figures;
    int ends[2];
    if (pipe(ends) != 0)
        return figures;
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        TitleFigures f;
        if (chdir(dusk::test::BinDir().c_str()) == 0) {
            setenv("DUSK_REGISTRY", "/nonexistent/duskhall-bench/registry.ini", 1);
            ZGameOptions options;
            if (software) {
                options.video = kSoftwareVideoName;
                options.mode = "WindowMode";
            }
            // 7200 frames, two minutes at 60 a second: a title that never reaches the school still
            // ends, with ok left at 0.
            options.frames = 60 * 120; // an end in any case
            ZObjTitle::SkipStartLogos();
            {
                // The inner block destroys the app before SDL_Quit shuts down the library under
                // it.
                TitleTimingApp app(options, f);
                app.Run(nullptr, "Grelmark", "DuskHall");
            }
            SDL_Quit();
        }
        (void)!write(ends[1], &f, sizeof f);
        // Leaves without the exit handlers and static destructors inherited from the parent, which
        // would otherwise run in both processes.
        _exit(0);
    }
    // With the parent's write end closed, a child that dies early makes read return end of file
    // instead of blocking forever.
    close(ends[1]);
    if (child > 0) {
        if (read(ends[0], &figures, sizeof figures) != sizeof figures)
            figures = TitleFigures{};
        waitpid(child, nullptr, 0);
    }
    close(ends[0]);
    return figures;
}

void Title(benchmark::State& state, bool software) {
    if (!dusk::test::EnsureDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    TitleFigures f;
    for (auto _ : state)
        f = RunTitle(software);
    if (!f.ok) {
        state.SkipWithError("the title did not lead into the school");
        return;
    }
    state.counters["start_to_title_ms"] = f.startToTitleMs;
    state.counters["new_game_to_school_ms"] = f.newGameToSchoolMs;
    state.counters["title_draw_med_ms"] = f.titleDrawMs;
    state.counters["school_draw_med_ms"] = f.schoolDrawMs;
    state.counters["title_per_school_draw"] =
        f.schoolDrawMs > 0 ? f.titleDrawMs / f.schoolDrawMs : 0;
    state.counters["title_peak_MiB"] = f.titlePeakMiB;
    state.counters["school_peak_MiB"] = f.schoolPeakMiB;
}

void BM_TitleSoftware(benchmark::State& state) {
    Title(state, true);
}
void BM_TitleGL(benchmark::State& state) {
    Title(state, false);
}

} // namespace

// The work happens in the child, so real time is reported; the parent's own processor time would
// show next to nothing.
BENCHMARK(BM_TitleSoftware)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_TitleGL)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
