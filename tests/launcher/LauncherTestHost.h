/*
 * Takes the place of the launcher's window in tests: requests are counted, flagged or kept as text
 * in public fields that a test reads afterwards.
 */
#pragma once

#include <string>
#include <vector>

#include "Launcher/LauncherHost.h"

// A host that records what the launcher asks of its window.
struct LauncherTestHost : LauncherHost {
    void StartTimer() override { ++timerStarts; }
    void Invalidate() override { ++invalidations; }
    void CloseWindow() override { closed = true; }
    void ShowDeviceDialog() override { ++dialogs; }
    void ShowMessage(const std::string& text, const char*) override { messages.push_back(text); }
    // The question is kept among the messages, and the reply is no unless a test sets answer.
    bool Confirm(const std::string& text, const char*) override {
        messages.push_back(text);
        return answer;
    }
    void WatchChildren() override {}

    int timerStarts = 0, invalidations = 0, dialogs = 0;
    bool closed = false;
    bool answer = false;
    std::vector<std::string> messages;
};
