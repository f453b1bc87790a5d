/*
 * Defines the kinds of launcher button and decides which kind, place and label each slot has. A
 * click reaches OnClick through LauncherButton::Click, and OnClick hands the work to the owning
 * Launcher. LauncherMakeButton and LauncherButtonLabel are both keyed by slot number and have to
 * agree on what each slot is.
 */
#include "Launcher/LauncherButtons.h"

#include "Launcher/Launcher.h"
#include "Launcher/LauncherResources.h"

namespace {

// Slots 0 to 7 stand in a column, 25 pixels apart.
constexpr int32_t kColumnX = 11;
// The top of slot n is 30 + 25 * n, so slot 3 starts at y = 105.
constexpr int32_t kColumnY = 30;
constexpr int32_t kColumnStep = 25;

class DeviceSettingsButton : public LauncherButton {
    using LauncherButton::LauncherButton;
    void OnClick() override {
        owner.DeviceSettings();
        // The light fades once the action has returned. The slot stays hovered, so the button
        // lights again only after the pointer has left it and come back.
        PointerLeave();
    }
};

class SystemCheckButton : public LauncherButton {
    using LauncherButton::LauncherButton;
    void OnClick() override {
        owner.SystemCheck();
        PointerLeave();
    }
};

class ReadmeButton : public LauncherButton {
    using LauncherButton::LauncherButton;
    void OnClick() override {
        owner.OpenReadme();
        PointerLeave();
    }
};

class WebPageButton : public LauncherButton {
  public:
    WebPageButton(Launcher& owner, int32_t x, int32_t y, int32_t page)
        : LauncherButton(owner, x, y), page(page) {}

  private:
    void OnClick() override {
        owner.OpenWebPage(page);
        PointerLeave();
    }
    int32_t page;
};

class UninstallButton : public LauncherButton {
    using LauncherButton::LauncherButton;
    // The launcher is rebuilt afterwards, this button with it: nothing may follow the call.
    void OnClick() override { owner.Uninstall(); }
};

class CreditsButton : public LauncherButton {
    using LauncherButton::LauncherButton;
    void OnClick() override {
        owner.Credits();
        PointerLeave();
    }
};

class ExitButton : public LauncherButton {
    using LauncherButton::LauncherButton;
    // No PointerLeave here, since the window is being closed.
    void OnClick() override { owner.Exit(); }
};

class StartGameButton : public LauncherButton {
    using LauncherButton::LauncherButton;
    // StartGame dims the button itself when the start fails; on success the window closes.
    void OnClick() override { owner.StartGame(); }
};

} // namespace

std::unique_ptr<LauncherButton> LauncherMakeButton(Launcher& owner, int slot) {
    // Used by slots 0 to 7 only; 8 and 9 have fixed positions.
    const int32_t y = kColumnY + kColumnStep * slot;
    switch (slot) {
        case 0:
            return std::make_unique<DeviceSettingsButton>(owner, kColumnX, y);
        case 1:
            return std::make_unique<SystemCheckButton>(owner, kColumnX, y);
        case 2:
            return std::make_unique<ReadmeButton>(owner, kColumnX, y);
        case 3:
            return std::make_unique<WebPageButton>(owner, kColumnX, y, Launcher::HomePage);
        case 4:
            return std::make_unique<WebPageButton>(owner, kColumnX, y, Launcher::DownloadPage);
        case 5:
            return std::make_unique<UninstallButton>(owner, kColumnX, y);
        case 6:
            return std::make_unique<CreditsButton>(owner, kColumnX, y);
        case 7:
            return std::make_unique<ExitButton>(owner, kColumnX, y);
        case 8:
            return std::make_unique<StartGameButton>(owner, 10, 253);
        case 9:
            return std::make_unique<ExitButton>(owner, 480, 10);
        // The launcher asks for more slots than there are buttons and keeps the null in the rest.
        default:
            return nullptr;
    }
}

int LauncherButtonLabel(int slot) {
    namespace id = LauncherResourceId;
    // The order must follow the switch in LauncherMakeButton: entry 4, for instance, labels the
    // download page button. A slot outside the table gives 0.
    static constexpr int kLabels[] = {id::DeviceSetting, id::SystemCheck, id::Readme,  id::HomePage,
                                      id::LatestVersion, id::Uninstall,   id::Credits, id::Exit,
                                      id::StartGame,     id::Close};
    return slot >= 0 && slot < static_cast<int>(std::size(kLabels)) ? kLabels[slot] : 0;
}
