// How long a key takes from the moment it reaches the program to the simulation step that sees
// it, in a loop scheduled like the game's (fixed steps, events pumped between frames, a draw
// after each burst of steps), and what a keyboard update costs.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include "platform/ZClock.h"
#include "platform/ZMessages.h"
#include "platform/ZSdlWindow.h"
#include "plugin/input/ZDirectInputDescriptor.h"
#include "plugin/input/ZInputSource.h"

namespace {

struct Sdl {
    Sdl() {
        // No display is needed: the events are pushed, the window only has to exist.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        ok = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
        if (ok)
            window = SDL_CreateWindow("bench", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    }
    ~Sdl() {
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
    }
    bool ok = false;
    SDL_Window* window = nullptr;
};

Sdl& TheSdl() {
    static Sdl sdl;
    return sdl;
}

void Push(Uint32 type, SDL_Scancode key) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = key;
    SDL_PushEvent(&e);
}

std::unique_ptr<ZInputDevice> FocusedKeyboard(ZDirectInputDescriptor& descriptor) {
    std::unique_ptr<ZInputDevice> keyboard(
        descriptor.Create("keyboard", ZWindowFromSdl(TheSdl().window)));
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.windowID = SDL_GetWindowID(TheSdl().window);
    focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    SDL_PushEvent(&focus);
    keyboard->GetMessageHook()->OnMessage(ZMsg::ActivateApp, 1, 0);
    return keyboard;
}

// What the window system holds for the program: key arrivals not yet pumped into SDL.
struct Arrivals {
    std::mutex lock;
    std::vector<uint32_t> waiting;
    std::vector<uint32_t> pumped;
};
Arrivals* g_arrivals = nullptr;

// Pumping hands what has arrived to SDL, which stamps it with the present time.
void PumpArrivals() {
    if (g_arrivals) {
        std::lock_guard<std::mutex> g(g_arrivals->lock);
        for (uint32_t t : g_arrivals->waiting) {
            Push(SDL_KEYDOWN, SDL_SCANCODE_J);
            Push(SDL_KEYUP, SDL_SCANCODE_J);
            g_arrivals->pumped.push_back(t);
        }
        g_arrivals->waiting.clear();
    }
    SDL_PumpEvents();
}

void NoPump() {}

// Keys reach the program at random times on another thread, the way the window system queues
// them; they enter SDL only when something pumps: the loop between frames, and (second
// argument 1) the keyboard's own poll.
void BM_KeyToStepLatency(benchmark::State& state) {
    const double stepMs = 1000.0 / 60.0;
    const int drawMs = static_cast<int>(state.range(0));
    const int presses = 150;
    if (!TheSdl().ok) {
        state.SkipWithError("no SDL");
        return;
    }
    for (auto _ : state) {
        ZDirectInputDescriptor descriptor;
        auto keyboard = FocusedKeyboard(descriptor);
        Arrivals arrivals;
        g_arrivals = &arrivals;
        ZInputSource::SetPump(state.range(1) ? &PumpArrivals : &NoPump);
        std::atomic<bool> done{false};
        std::thread typist([&] {
            std::mt19937 random(7);
            std::uniform_int_distribution<int> gap(5, 40);
            for (int i = 0; i < presses; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(gap(random)));
                std::lock_guard<std::mutex> g(arrivals.lock);
                arrivals.waiting.push_back(ZTimeGetTime());
            }
            done = true;
        });

        const uint32_t start = ZTimeGetTime();
        double nextUpdate = 0;
        int64_t stepIndex = 0;
        size_t seen = 0;
        std::vector<double> lateSteps, waitMs;
        keyboard->Update(start);
        auto finished = [&] {
            std::lock_guard<std::mutex> g(arrivals.lock);
            return done && arrivals.waiting.empty() && seen == arrivals.pumped.size();
        };
        while (!finished()) {
            // The loop's own pump, between frames.
            PumpArrivals();
            SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
            // Frame: wait for the schedule, run the steps that are due, then draw.
            while (ZTimeGetTime() - start < nextUpdate)
                SDL_Delay(1);
            for (int k = 0; k < 31 && nextUpdate <= ZTimeGetTime() - start; ++k) {
                uint32_t scheduled = start + static_cast<uint32_t>(nextUpdate);
                keyboard->Update(scheduled);
                for (int c; (c = keyboard->Query(3, 0)) != 0;) {
                    std::lock_guard<std::mutex> g(arrivals.lock);
                    if (seen >= arrivals.pumped.size())
                        break;
                    double arrival = arrivals.pumped[seen++] - start;
                    int64_t own = static_cast<int64_t>(std::ceil(arrival / stepMs));
                    lateSteps.push_back(static_cast<double>(stepIndex - own));
                    waitMs.push_back(ZTimeGetTime() - start - arrival);
                }
                nextUpdate += stepMs;
                ++stepIndex;
            }
            SDL_Delay(static_cast<Uint32>(drawMs));
        }
        typist.join();
        ZInputSource::SetPump(nullptr);
        g_arrivals = nullptr;
        auto mean = [](const std::vector<double>& v) {
            double s = 0;
            for (double x : v)
                s += x;
            return v.empty() ? 0 : s / static_cast<double>(v.size());
        };
        double ownStep = static_cast<double>(std::count(lateSteps.begin(), lateSteps.end(), 0.0));
        state.counters["keys"] = static_cast<double>(lateSteps.size());
        state.counters["late_steps_mean"] = mean(lateSteps);
        state.counters["late_steps_max"] = *std::max_element(lateSteps.begin(), lateSteps.end());
        state.counters["late_steps_min"] = *std::min_element(lateSteps.begin(), lateSteps.end());
        state.counters["in_own_step"] = ownStep / static_cast<double>(lateSteps.size());
        state.counters["wait_ms_mean"] = mean(waitMs);
        state.counters["wait_ms_max"] = *std::max_element(waitMs.begin(), waitMs.end());
        state.counters["wait_steps_mean"] = mean(waitMs) / stepMs;
    }
}
// Draw times in ms: a fast machine, one that nearly fills the step, and one that falls behind.
BENCHMARK(BM_KeyToStepLatency)
    ->ArgsProduct({{2, 12, 30}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// One keyboard update that takes the records of a typing burst out of SDL and applies them.
void BM_KeyboardUpdate(benchmark::State& state) {
    if (!TheSdl().ok) {
        state.SkipWithError("no SDL");
        return;
    }
    ZDirectInputDescriptor descriptor;
    auto keyboard = FocusedKeyboard(descriptor);
    const int keys = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < keys; ++i) {
            Push(SDL_KEYDOWN, static_cast<SDL_Scancode>(SDL_SCANCODE_A + i % 26));
            Push(SDL_KEYUP, static_cast<SDL_Scancode>(SDL_SCANCODE_A + i % 26));
        }
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        state.ResumeTiming();
        keyboard->Update(ZTimeGetTime());
        while (keyboard->Query(3, 0) != 0) {
        }
        benchmark::DoNotOptimize(keyboard->Query(2, 'A'));
    }
    state.SetItemsProcessed(state.iterations() * keys * 2);
}
BENCHMARK(BM_KeyboardUpdate)->Arg(0)->Arg(1)->Arg(32);

} // namespace
