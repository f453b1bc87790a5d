#pragma once

#include <FL/Fl_Window.H>
#include <cstdint>
#include <string>
#include <vector>

#include "Launcher/Launcher.h"
#include "Launcher/LauncherHost.h"
#include "platform/ZSingleInstance.h"

// The borderless launcher window: shows the launcher's picture and nothing else (no child
// widgets), passes the pointer to it, runs its animation timer and drags the window by any
// place that is not a button.
class LauncherWindow : public Fl_Window, public LauncherHost {
  public:
    LauncherWindow(const std::string& programFolder, ZSingleInstance& instance);
    ~LauncherWindow() override;

    bool Start(std::string* reason);
    // Leave the program after the first frame has been drawn (start-up measurements).
    void ExitAfterFirstFrame() { exitAfterFirstFrame = true; }
    // Another launcher was started: this one comes to the front instead.
    void BringToFront();
    ZSingleInstance& Instance() { return instance; }

    void draw() override;
    int handle(int event) override;

    // LauncherHost
    void StartTimer() override;
    void Invalidate() override { redraw(); }
    void CloseWindow() override { hide(); }
    void ShowDeviceDialog() override;
    void ShowMessage(const std::string& text, const char* caption) override;
    bool Confirm(const std::string& text, const char* caption) override;
    void WatchChildren() override;

  private:
    static void TimerTick(void* self);
    static void ChildTick(void* self);
    void Trace();

    Launcher launcher;
    ZSingleInstance& instance;
    std::vector<uint8_t> rgb;
    bool timerRunning = false;
    bool childTimerRunning = false;
    bool exitAfterFirstFrame = false;
    bool firstFrameDrawn = false;
    bool tracing = false;
    bool dragging = false;
    int dragX = 0, dragY = 0;
    std::vector<int32_t> tracedLevels;
};
