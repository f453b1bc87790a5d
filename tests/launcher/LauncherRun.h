#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// The launcher program run under the test's display, and the X side of looking at it.
class LauncherRun {
  public:
    struct Options {
        std::string program;          // default: the built launcher
        std::string folder;           // its current folder
        std::string registry;         // DUSK_REGISTRY
        std::vector<std::string> env; // more NAME=value settings
    };
    explicit LauncherRun(const Options& options);
    ~LauncherRun();
    LauncherRun(const LauncherRun&) = delete;
    LauncherRun& operator=(const LauncherRun&) = delete;

    // The launcher window (found by its title), 0 when it did not appear in time.
    unsigned long Window();
    // Polls until the stderr text holds the text (count times); false at the deadline.
    bool WaitForErr(const std::string& text, int count = 1);
    std::string Err() const;
    // Polls until the program ends; its exit code, or -1 when it still runs at the deadline.
    int WaitForExit();
    bool Running();

  private:
    pid_t pid = 0;
    int exitCode = -1;
    std::string errPath;
    std::string folder;
    unsigned long window = 0;
};

// Counts occurrences of a text.
int CountOf(const std::string& text, const std::string& part);

// The first shown window of a title on the display, 0 when there is none (yet); the second
// polls to a deadline.
unsigned long FindWindowNamed(const std::string& title);
unsigned long WaitForWindowNamed(const std::string& title);
// Moves the pointer to a place inside a window, or to a place of the screen, and clicks.
void PointerTo(unsigned long window, int x, int y);
void PointerToScreen(int x, int y);
void ClickAt(unsigned long window, int x, int y);
void PressKey(const char* key);

// A window's pixels as 0xRRGGBB, the top row first.
struct WindowPicture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};
bool GrabWindow(unsigned long window, WindowPicture& picture);
// Writes a picture as a 24-bit BMP (for looking at it).
bool SavePicture(const WindowPicture& picture, const std::string& path);
