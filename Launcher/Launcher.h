#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Launcher/LauncherButton.h"
#include "Launcher/LauncherHost.h"
#include "Launcher/LauncherPicture.h"
#include "platform/ZProcess.h"

// The launcher window's state: the three copies of the background, the window picture, the
// buttons in their slots, the hovered button and the programs it started. Window messages come
// in through the handlers below; everything it shows or asks goes out through the host.
class Launcher {
  public:
    static constexpr int32_t kMaxButtons = 14;
    static constexpr int32_t kButtonCount = 10;
    static constexpr int32_t kTimerPeriodMs = 50;

    // programFolder holds the game program; the current directory holds the readme and the
    // plug-ins, as for the game.
    Launcher(LauncherHost& host, std::string programFolder);
    ~Launcher();
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    // Reads the environment, creates the buttons, loads the pictures, allocates the window
    // picture and draws it. False with the reason when the pictures do not load.
    bool Start(std::string* reason);

    const LauncherImage& WindowPicture() const { return window; }
    const LauncherImage& LitPicture() const { return lit; }
    const LauncherImage& NormalPicture() const { return normal; }
    const LauncherImage& PlainPicture() const { return plain; }
    int32_t Width() const { return plain.width; }
    int32_t Height() const { return plain.height; }

    // The plain copy, then every button at its current light level.
    void Repaint();
    void MouseMove(int32_t x, int32_t y);
    // True when a button was hovered (and got the click).
    bool LeftButtonDown();
    // One animation tick; false when no button changed and the timer may stop.
    bool Tick();
    // Looks at the started programs; false when none is left to watch.
    bool PollChildren();

    LauncherButton* Button(int32_t slot) const;
    int32_t Hovered() const { return hovered; }

    // Button actions.
    void StartAnimation() { host.StartTimer(); }
    void DeviceSettings() { host.ShowDeviceDialog(); }
    void SystemCheck();
    void OpenReadme();
    void OpenWebPage(int32_t page);
    void Uninstall();
    void Exit();
    void StartGame();
    void Credits();

    enum WebPage { HomePage, DownloadPage, WebPageCount };
    const std::string& WebAddress(int32_t page) const { return addresses[page]; }

  private:
    struct Child {
        ZProcessId process;
        std::string what;
    };

    void ReadEnvironment();
    void CreateButtons();
    bool LoadPictures(std::string* reason);
    void WriteBackSettings();
    // Starts the desktop's opener on one address or file; says so when it cannot.
    void OpenWithDesktop(const std::string& what);
    void Rebuild();

    LauncherHost& host;
    std::string programFolder;
    LauncherImage lit, normal, plain, window;
    std::array<std::unique_ptr<LauncherButton>, kMaxButtons> buttons;
    int32_t hovered = -1;
    bool rebuildPending = false;
    std::vector<Child> children;

    // The environment.
    bool haveReadme = false;
    bool haveGL = false;
    bool fullScreenModeRead = false;
    std::string fullScreenMode;
    std::string addresses[WebPageCount];
};

// The readme of the current directory ("Readme.txt", any letter case), empty when there is none.
std::string LauncherFindReadme();
