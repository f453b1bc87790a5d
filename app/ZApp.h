#pragma once

#include <cstdint>

#include "devices/ZMessageHook.h"
#include "foundation/ZList.h"
#include "platform/ZWindow.h"

class ZDeviceBase;
class ZInputDevice;
class ZScene;

// The engine's application: the main window, the message loop and the fixed-step scheduler
// that runs updates at a rate adapted to how fast the machine draws. A derived class supplies
// initialisation, shutdown, the clock and the first scene.
class ZApp : public ZMessageHook {
  public:
    ZApp();
    ~ZApp() override;                                                              // 0
    int32_t OnMessage(uint32_t message, uint32_t wParam, int32_t lParam) override; // 1
    virtual int32_t Init() = 0;              // 2: nonzero to run
    virtual void Shutdown() = 0;             // 3: after the loop
    virtual ZScene* CreateScene() = 0;       // 4: the first scene, or null
    virtual uint32_t GetTime() { return 0; } // 5: milliseconds
    // Whether the loop goes on while the window is inactive: a game in a network session must
    // keep answering the others when its window is in the background.
    virtual bool RunsWhileInactive() { return false; }

    // The whole life of the application: -1 when the window class cannot be registered (no
    // display), 0 when Init fails, otherwise the code of the quit message.
    int32_t Run(ZInstanceHandle instance, const char* className, const char* title);

    void SetUpdateRate(float updatesPerSecond);
    // Registers the device's message hook, if it has one.
    void AddMessageHook(ZDeviceBase* device);
    // The device is polled once per update with the update's scheduled time.
    void AddPolledDevice(ZInputDevice* device);

    // One pass between messages: waits for the schedule, runs the due updates (a bounded burst)
    // and draws. Returns 1 when the application has finished.
    int32_t FrameStep();
    void StepScene();
    void AdaptRate();
    void ResetClock();
    // Starts the schedule: the clock's current value becomes time 0.
    void StartClock();
    // A replay keeps the rate it was recorded at, whatever the machine's drawing speed.
    void SetFixedRate(bool fixed) { fixedRate = fixed; }
    // Updates run back to back instead of at the clock's pace (replays in tests), at a fixed
    // rate; the draws still come after each bounded burst.
    void SetUnpaced(bool on) { unpaced = on; }
    bool Unpaced() const { return unpaced; }
    // Every update is followed by its draw. What the draw finds visible decides which objects
    // tick in the next update, so a recorded game must draw after the same updates each time it
    // is played, however fast the machine draws.
    void SetDrawEveryUpdate(bool on) { drawEveryUpdate = on; }

    static bool Active();
    ZWindowHandle Window() const { return window; }
    ZScene* Scene() const { return scene; }
    float Rate() const { return rate; }
    float BaseRate() const { return baseRate; }
    int32_t RateDivisor() const { return rateDivisor; }
    int32_t UpdateCount() const { return updateCount; }
    int32_t DrawCount() const { return drawCount; }
    bool Running() const { return running != 0; }
    // Milliseconds since the schedule started, of the next update and of now.
    double NextUpdate() const { return nextUpdate; }
    double Now();

  protected:
    // Whether Run makes the main window able to take a GL context (the default); a program
    // that knows it draws without GL says so before Run and no GL library is loaded.
    void SetWindowGl(bool gl) { windowGl = gl; }

    // Sleeps until the clock reaches the next update's time; now is the clock's last reading.
    void WaitUntilDue(double now);

    ZScene* scene = nullptr;
    int32_t updateCount = 0;
    int32_t drawCount = 0;
    int32_t rateDivisor = 1;
    float baseRate = 30.0f;
    float rate = 30.0f;
    int32_t running = 1;
    ZList polledDevices;
    ZWindowHandle window = nullptr;
    // Times are kept in double: in float a 1000/60 ms step would round to whole milliseconds
    // after a few hours of play (2^24 ms) and the schedule would drift.
    double idleSeconds = 0.0;
    uint32_t startTime = 0;
    double nextUpdate = 0.0;
    bool windowGl = true;
    bool fixedRate = false;
    bool unpaced = false;
    bool drawEveryUpdate = false;
};
