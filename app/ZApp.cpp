#include "app/ZApp.h"

#include <algorithm>
#include <cmath>

#include "app/ZHookList.h"
#include "app/ZScene.h"
#include "devices/ZInputDevice.h"
#include "foundation/ZTables.h"
#include "platform/ZClock.h"
#include "platform/ZMessageLoop.h"
#include "platform/ZMessages.h"

namespace {

// 1 while the application is the active one; nothing is updated or drawn otherwise.
uint8_t g_active = 0;

constexpr int32_t ClientWidth = 640;
constexpr int32_t ClientHeight = 480;

} // namespace

ZApp::ZApp() : polledDevices(32, 64) {
    ZBuildSharedTables();
    g_active = 0;
}

ZApp::~ZApp() {
    // Run destroys the scene when the loop ends; one left by an application that was only
    // stepped goes with it.
    delete scene;
    Unregister();
}

bool ZApp::Active() {
    return g_active != 0;
}

int32_t ZApp::OnMessage(uint32_t message, uint32_t wParam, int32_t lParam) {
    switch (message) {
        case ZMsg::Destroy:
            ZPostQuitMessage(0);
            return 1;
        case ZMsg::ActivateApp:
            g_active = wParam != 0 ? 1 : 0;
            return 1;
        default:
            return 0;
    }
}

void ZApp::SetUpdateRate(float updatesPerSecond) {
    if (!(updatesPerSecond > 0.0f)) // a step of 1000/0 ms would stop the schedule
        return;
    baseRate = rate = updatesPerSecond;
    rateDivisor = 1;
    updateCount = 0;
    drawCount = 0;
}

void ZApp::AddMessageHook(ZDeviceBase* device) {
    if (!device)
        return;
    if (ZMessageHook* hook = device->GetMessageHook())
        hook->RegisterIn(&ZHookList(), window);
}

void ZApp::AddPolledDevice(ZInputDevice* device) {
    if (device)
        polledDevices.Append(device);
}

double ZApp::Now() {
    return static_cast<double>(static_cast<uint32_t>(GetTime() - startTime));
}

void ZApp::StartClock() {
    startTime = GetTime();
    nextUpdate = 0.0;
}

void ZApp::ResetClock() {
    idleSeconds = 0.0;
    updateCount = 0;
    drawCount = 0;
    nextUpdate = Now();
}

void ZApp::AdaptRate() {
    // Unpaced, the share of drawn updates says nothing about the machine.
    if (fixedRate || unpaced) {
        idleSeconds = 0.0;
        updateCount = 0;
        drawCount = 0;
        return;
    }
    if (rate > 10.0f && updateCount > 0 &&
        static_cast<float>(drawCount) / static_cast<float>(updateCount) < 0.85f) {
        int32_t d = rateDivisor + 1;
        if (baseRate / static_cast<float>(d) >= 10.0f) {
            rateDivisor = d;
            rate = baseRate / static_cast<float>(d);
        }
    }
    if (rateDivisor > 1 && drawCount == updateCount && idleSeconds >= 0.5) {
        --rateDivisor;
        rate = baseRate / static_cast<float>(rateDivisor);
        ResetClock();
    }
    idleSeconds = 0.0;
    updateCount = 0;
    drawCount = 0;
}

void ZApp::StepScene() {
    if (!scene)
        scene = CreateScene();
    if (!scene) {
        running = 0;
        return;
    }
    scene->Update(1.0f / rate);
    ZScene* next = scene->next;
    if (next == scene)
        return;
    delete scene;
    scene = next;
    if (!scene)
        running = 0;
}

namespace {

// The clock counts whole milliseconds, so a reading of now means the true time lies in
// [now, now + 1): sleeping the whole milliseconds but one before the update is due cannot
// overshoot it, and the last stretch is slept in short slices that each read the clock again.
constexpr double kFinalSliceMicroseconds = 200.0;

} // namespace

void ZApp::WaitUntilDue(double now) {
    while (now < nextUpdate) {
        const double remaining = std::ceil(nextUpdate) - now - 1.0;
        ZSleepMicroseconds(static_cast<uint32_t>(
            remaining >= 1.0 ? std::min(remaining, 1000.0) * 1000.0 : kFinalSliceMicroseconds));
        now = Now();
    }
}

int32_t ZApp::FrameStep() {
    // Unpaced, every update is due at once.
    auto clockNow = [this] { return unpaced ? HUGE_VAL : Now(); };
    for (;;) {
        double now = clockNow();
        if (!unpaced && nextUpdate + 1000.0 < now) {
            // More than a second behind (a stall, a long load): start afresh, no catch-up.
            ResetClock();
            now = nextUpdate;
        }
        if (now < nextUpdate) {
            idleSeconds += (nextUpdate - now) * 0.001;
            // Sleeping, not polling: no update starts early and the processor stays free.
            WaitUntilDue(now);
            now = nextUpdate;
        }
        // The burst of due updates is bounded: -1 <= k < rate/2. The clock is read again for
        // every update after the first, so updates that fell due while the burst ran still run
        // before the draw.
        bool adapted = false;
        const float burst = drawEveryUpdate ? 0.0f : rate * 0.5f;
        for (int32_t k = -1; !(now < nextUpdate) && !(static_cast<float>(k) >= burst); ++k) {
            // A whole measuring period is over. (An integer count reaches any rate, even one
            // that is not a whole number, hence >=.)
            if (static_cast<float>(updateCount) >= rate) {
                AdaptRate();
                adapted = true;
                break;
            }
            auto scheduled = static_cast<uint32_t>(startTime + static_cast<uint32_t>(nextUpdate));
            for (void* v = polledDevices.First(); v; v = polledDevices.Next())
                static_cast<ZInputDevice*>(v)->Update(scheduled);
            StepScene();
            nextUpdate += 1000.0 / static_cast<double>(rate);
            ++updateCount;
            if (!running)
                return 1;
            now = clockNow();
        }
        if (adapted)
            continue;
        if (scene)
            scene->Draw();
        ++drawCount;
        return 0;
    }
}

int32_t ZApp::Run(ZInstanceHandle instance, const char* className, const char* title) {
    if (!ZRegisterWindowClass(className, ZEngineWindowProc, windowGl))
        return -1;
    window = ZCreateWindow(className, title, ClientWidth, ClientHeight);
    if (!window) {
        ZUnregisterWindowClass(className);
        return -1;
    }
    RegisterIn(&ZHookList(), window);
    // On failure the window stays, hidden, and nothing is shut down.
    if (!Init())
        return 0;
    ZSetActiveWindow(window);

    StartClock();
    ZMessage message{};
    for (;;) {
        while (!ZPeekMessage() && (g_active || RunsWhileInactive())) {
            if (FrameStep()) {
                // Destroying the window posts the quit message that ends the loop.
                ZDestroyWindow(window);
                window = nullptr;
            }
        }
        if (!ZGetMessage(&message))
            break;
        ZDispatchMessage(message);
    }
    if (!ZIsWindow(window))
        window = nullptr;
    delete scene;
    scene = nullptr;
    Shutdown();
    ZUnregisterWindowClass(className);
    window = nullptr;
    return static_cast<int32_t>(message.wParam);
}
