/*
 * Runs the launcher window: it reads the environment, builds the buttons and pictures, turns mouse
 * and timer input into button light and clicks, and starts other programs. Start must succeed
 * first, since later handlers draw from the pictures and use the buttons it makes. The mouse
 * handlers share the hovered slot, and a click goes to whatever slot the last MouseMove left
 * there. Buttons call back into the action methods, which spawn programs, show messages through
 * the host or ask for a rebuild. Openers started for pages and the readme stay in a list that
 * PollChildren empties as they end.
 */
#include "Launcher/Launcher.h"

#include "platform/ZDataPaths.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "Launcher/LauncherButtons.h"
#include "Launcher/LauncherDevices.h"
#include "Launcher/LauncherResources.h"
#include "devices/ZDeviceChoice.h"
#include "foundation/ZText.h"
#include "platform/ZCodePage.h"
#include "platform/ZRegistry.h"

namespace {

// The launcher's own values beside the device choice.
constexpr const char* kFullScreenMode = "FullScreenMode";
// Indexed by Launcher::WebPage, as is the table of defaults below, so both must keep the order of
// that enum.
constexpr const char* kAddressValues[Launcher::WebPageCount] = {"HomePage", "DownloadPage"};
constexpr const char* kDefaultAddresses[Launcher::WebPageCount] = {
    "https://duskhall.example.org/", "https://duskhall.example.org/download/"};
constexpr size_t kValueCapacity = 256;

// The desktop's opener, found on PATH.
constexpr const char* kOpener = "xdg-open";
constexpr const char* kGameProgram = "duskhall";

// A hardware video device needs the system's GL library with context creation; the library can
// be named in DUSK_GL_LIBRARY (a check of another system).
bool HaveGL() {
    // A variable that is set but empty counts as unset, and the usual library name is used.
    const char* library = std::getenv("DUSK_GL_LIBRARY");
    return ZSystemLibraryExports(library && *library ? library : "libGL.so.1",
                                 "glXCreateContextAttribsARB");
}

// Gives an empty string both for a value that cannot be read and for one stored empty, so a caller
// cannot tell them apart.
std::string ReadValue(const char* name) {
    char value[kValueCapacity];
    if (!ZRegistryRead(ZRegistryRoot::LocalMachine, kGameRegistryKey, name, value, sizeof value))
        return {};
    return value;
}

std::string Utf8(const std::string& cp949) {
    char text[1024];
    ZCp949ToUtf8(cp949.c_str(), text, sizeof text);
    return text;
}

// The default branch also covers ZSpawnError::None, so a message comes back for every value.
const char* SpawnMessage(ZSpawnError error) {
    switch (error) {
        case ZSpawnError::NotFound:
            return "Can't Found File.";
        case ZSpawnError::NoPath:
            return "Can't Found Path.";
        case ZSpawnError::NotAProgram:
            return "Unknown File Format.";
        default:
            return "The program could not be started.";
    }
}

} // namespace

std::string LauncherFindReadme() {
    std::error_code error;
    // If the directory cannot be opened, the error code form gives an end iterator, the loop body
    // never runs and the result is empty.
    for (const auto& entry : std::filesystem::directory_iterator(".", error)) {
        const std::string name = entry.path().filename().string();
        // The name is returned as spelled on disk, which a case-sensitive file system needs for
        // opening it. A folder with this name is passed over.
        if (ZEqualsNoCase(name.c_str(), "Readme.txt") && entry.is_regular_file(error))
            return name;
    }
    return {};
}

// The host is held by reference and must outlive the launcher.
Launcher::Launcher(LauncherHost& host, std::string programFolder)
    : host(host), programFolder(std::move(programFolder)) {}

Launcher::~Launcher() = default;

bool Launcher::Start(std::string* reason) {
    // The order matters: CreateButtons enables slots from what ReadEnvironment found, and
    // LoadPictures sizes the buttons that CreateButtons made.
    ReadEnvironment();
    CreateButtons();
    if (!LoadPictures(reason))
        return false;
    window.width = plain.width;
    window.height = plain.height;
    window.bytes.assign(plain.bytes.size(), 0);
    Repaint();
    return true;
}

void Launcher::ReadEnvironment() {
    haveReadme = !LauncherFindReadme().empty();
    haveGL = HaveGL();
    char value[kValueCapacity];
    // Whether the read worked is kept apart from the text, because a value stored empty must be
    // written back while a missing one must not be created.
    fullScreenModeRead = ZRegistryRead(ZRegistryRoot::LocalMachine, kGameRegistryKey,
                                       kFullScreenMode, value, sizeof value);
    fullScreenMode = fullScreenModeRead ? value : "";
    for (int32_t i = 0; i < WebPageCount; ++i) {
        addresses[i] = ReadValue(kAddressValues[i]);
        // An address stored empty is replaced by the default too, not only a missing one.
        if (addresses[i].empty())
            addresses[i] = kDefaultAddresses[i];
    }
}

void Launcher::CreateButtons() {
    // The old buttons are about to be destroyed, so the hovered slot must not carry over to the
    // new ones.
    hovered = -1;
    // The array has 14 slots but LauncherMakeButton fills 0 to 9; slots 10 to 13 stay null, so
    // loops over the array must test for that.
    for (int32_t slot = 0; slot < kMaxButtons; ++slot)
        buttons[slot] = LauncherMakeButton(*this, slot);
    // The system check is offered where the game would find no hardware video device.
    buttons[1]->SetEnabled(!haveGL);
    buttons[2]->SetEnabled(haveReadme);
}

bool Launcher::LoadPictures(std::string* reason) {
    // The same background is decoded three times: lit and normal then get the labels drawn in,
    // while plain stays bare as the base for Repaint.
    LauncherImage* copies[] = {&lit, &normal, &plain};
    for (LauncherImage* copy : copies)
        if (!LauncherDecodeBmp(LauncherResource(LauncherResourceId::Background), *copy, reason))
            return false;
    for (int32_t slot = 0; slot < kButtonCount; ++slot) {
        LauncherImage label;
        if (!LauncherDecodeBmp(LauncherResource(LauncherButtonLabel(slot)), label, reason))
            return false;
        // Dereferenced without a test, so kButtonCount must not exceed the number of slots
        // LauncherMakeButton fills.
        LauncherButton& button = *buttons[slot];
        // The position came from the constructor, but the size is known only once the label is
        // decoded. Until then the rectangle does not cover the label.
        button.SetSize(label.width, label.height);
        const LauncherRect& r = button.GetRect();
        LauncherAddPicture(lit, label, r.x, r.y, 10);
        // The lit copy gets 10 for every label; the normal copy gets 5 for the column (slots 0 to
        // 7) and 8 for the two buttons placed apart, slots 8 and 9.
        LauncherAddPicture(normal, label, r.x, r.y, slot < 8 ? 5 : 8);
    }
    return true;
}

// Slot -1, which hovered holds when the pointer is over no button, gives null, so callers can pass
// hovered unchecked and test the result.
LauncherButton* Launcher::Button(int32_t slot) const {
    return slot >= 0 && slot < kMaxButtons ? buttons[slot].get() : nullptr;
}

void Launcher::Repaint() {
    window.bytes = plain.bytes;
    for (const auto& b : buttons)
        if (b)
            LauncherDrawButton(window, lit, normal, b->GetRect(), b->Level());
    host.Invalidate();
}

// The lowest matching slot wins. Edges count as inside, so with a label 25 high, y = 55 hits both
// slot 0 (30 to 55) and slot 1 (from 55), and slot 0 is taken.
void Launcher::MouseMove(int32_t x, int32_t y) {
    for (int32_t slot = 0; slot < kMaxButtons; ++slot) {
        if (!buttons[slot] || !buttons[slot]->HitTest(x, y))
            continue;
        // Moving within one button must not call PointerEnter again, or a button dimmed by its
        // click would light up under a resting pointer.
        if (slot == hovered)
            return;
        buttons[slot]->PointerEnter();
        if (LauncherButton* old = Button(hovered))
            old->PointerLeave();
        // A disabled button becomes the hovered one as well; its PointerEnter just does nothing.
        hovered = slot;
        return;
    }
    if (LauncherButton* old = Button(hovered))
        old->PointerLeave();
    hovered = -1;
}

// Takes no coordinates, so MouseMove has to have seen the pointer first. The result is true for a
// disabled button too, though its action does not run.
bool Launcher::LeftButtonDown() {
    LauncherButton* b = Button(hovered);
    if (!b)
        return false;
    b->Click();
    // Rebuilt only now: the button that asked for it is no longer running.
    if (rebuildPending) {
        // Rebuild replaces the buttons, so b dangles afterwards and must not be used again.
        rebuildPending = false;
        Rebuild();
    }
    return true;
}

bool Launcher::Tick() {
    bool changed = false;
    for (const auto& b : buttons) {
        // Only buttons whose level moved are redrawn. The tick that reaches the end level still
        // counts as a change, so the false that lets the timer stop comes one tick later.
        if (b && b->Advance()) {
            LauncherDrawButton(window, lit, normal, b->GetRect(), b->Level());
            changed = true;
        }
    }
    if (changed)
        host.Invalidate();
    return changed;
}

bool Launcher::PollChildren() {
    for (size_t i = 0; i < children.size();) {
        int32_t code = 0;
        const ZProcessState state = ZPollProcess(children[i].process, &code);
        // The index advances only for a child that is kept; erasing moves the next one into place
        // i.
        if (state == ZProcessState::Running) {
            ++i;
            continue;
        }
        // Copied because the erase below destroys the entry, and the message still needs its text.
        const std::string what = children[i].what;
        children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
        if (state == ZProcessState::Exited && code != 0)
            host.ShowMessage("The desktop could not open " + what + " (" + kOpener +
                                 " ended with " + std::to_string(code) + ").",
                             "Error");
    }
    return !children.empty();
}

void Launcher::OpenWithDesktop(const std::string& what) {
    const char* arguments[] = {what.c_str(), nullptr};
    ZSpawnRequest request;
    request.program = kOpener;
    request.arguments = arguments;
    request.searchPath = true;
    ZSpawnError error = ZSpawnError::None;
    const ZProcessId process = ZSpawnProcess(request, &error);
    // A zero process id means the start failed, and error then picks the message.
    if (!process) {
        host.ShowMessage(std::string(SpawnMessage(error)) + "\n" + kOpener +
                             ", the desktop's opener, could not be started.",
                         "Error");
        return;
    }
    // A successful start does not mean the page opened: the opener may still end with a nonzero
    // code, which PollChildren reports.
    children.push_back({process, what});
    host.WatchChildren();
}

void Launcher::SystemCheck() {
    std::string text = "Devices the game finds here:\n";
    std::string renderer;
    {
        // The inner block ends the life of the device scan before the message is shown; by then
        // text and renderer hold their own copies of the names.
        LauncherDevices devices;
        text += std::to_string(devices.LibraryCount()) + " plug-in libraries\n";
        for (const std::string& name : devices.VideoNames()) {
            const std::vector<std::string> modes = devices.VideoModes(name);
            text += "video: " + Utf8(name) + " (" + std::to_string(modes.size()) + " modes)\n";
            // The first video device not named "SoftwareRenderer" is reported as the GL renderer.
            if (renderer.empty() && name != "SoftwareRenderer")
                renderer = Utf8(name);
        }
        ZList& audio = devices.Manager().AudioDescriptors();
        for (void* v = audio.First(); v; v = audio.Next())
            if (const char* n = static_cast<ZDeviceBase*>(v)->GetName())
                text += "audio: " + Utf8(n) + "\n";
        ZList& input = devices.Manager().InputDescriptors();
        for (void* v = input.First(); v; v = input.Next())
            if (const char* n = static_cast<ZDeviceBase*>(v)->GetName())
                text += "input: " + Utf8(n) + "\n";
    }
    text += "GL renderer: " + (renderer.empty() ? std::string("none found") : renderer);
    host.ShowMessage(text, "System check");
}

void Launcher::OpenReadme() {
    // Searched again at each click, because the file may have gone since Start enabled the button.
    const std::string readme = LauncherFindReadme();
    if (readme.empty()) {
        host.ShowMessage("Readme.txt is missing from the game's folder.", "Error");
        return;
    }
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(readme, error);
    // If the full path cannot be formed, the bare name is passed, which is relative to the current
    // directory.
    OpenWithDesktop(error ? readme : path.string());
}

void Launcher::OpenWebPage(int32_t page) {
    if (page >= 0 && page < WebPageCount)
        OpenWithDesktop(addresses[page]);
}

void Launcher::Credits() {
    host.ShowMessage("DuskHall\n\n"
                     "A night in the school: the demo's map, textures, sounds and pictures\n"
                     "are drawn by the game's own tools when it is built.\n\n"
                     "Made with SDL2, OpenGL (Mesa), OpenAL Soft, libjpeg-turbo and FLTK.",
                     "Credits");
}

void Launcher::Uninstall() {
    // Dimmed before the question: if the player declines, no rebuild follows, and the button would
    // otherwise stay lit.
    if (LauncherButton* b = Button(5))
        b->PointerLeave();
    const std::string settings = ZRegistryFilePath();
    // Installed, the saves are the player's; in place they lie beside the game.
    const std::filesystem::path saves =
        std::filesystem::path(ZTheDataPaths().IsInstalled() ? ZTheDataPaths().WriteFolder()
                                                            : programFolder) /
        "save";
    if (!host.Confirm("Remove your DuskHall settings and saved games?\n\n" + settings + "\n" +
                          saves.string() + "\n\nThe program files belong to the package manager.",
                      "Uninstall"))
        return;
    std::error_code error;
    std::string failed;
    // A settings file that does not exist makes remove return false without an error, so it is not
    // counted as a failure.
    if (!std::filesystem::remove(settings, error) && error)
        failed += settings + ": " + error.message() + "\n";
    int32_t removed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(saves, error)) {
        const std::string name = entry.path().filename().string();
        // Only the game's own saves: "zsav<N>.sav".
        if (name.size() < 9 || name.compare(0, 4, "zsav") != 0 ||
            name.compare(name.size() - 4, 4, ".sav") != 0)
            continue;
        std::error_code removeError;
        if (std::filesystem::remove(entry.path(), removeError))
            ++removed;
        else
            failed += entry.path().string() + ": " + removeError.message() + "\n";
    }
    std::filesystem::remove(saves, error); // only when nothing else is left in it
    if (!failed.empty())
        host.ShowMessage("Some files could not be removed:\n" + failed, "Uninstall");
    else
        host.ShowMessage("The settings and " + std::to_string(removed) +
                             " saved games were removed.",
                         "Uninstall");
    // Reached even when some files stayed, since others may be gone. LeftButtonDown carries the
    // rebuild out once the click has returned.
    rebuildPending = true;
}

void Launcher::Rebuild() {
    std::string reason;
    // Start runs on the same object: buttons, pictures and values are replaced, while the list of
    // watched children is kept.
    Start(&reason);
    host.Invalidate();
}

// Exit and StartGame both pass through here. A failed write is reported but does not stop either
// of them.
void Launcher::WriteBackSettings() {
    // Only a value that was read goes back; a missing one stays missing.
    if (fullScreenModeRead && !ZRegistryWrite(ZRegistryRoot::LocalMachine, kGameRegistryKey,
                                              kFullScreenMode, fullScreenMode.c_str()))
        host.ShowMessage("The settings could not be written to " + ZRegistryFilePath() + ".",
                         "Error");
}

void Launcher::Exit() {
    WriteBackSettings();
    host.CloseWindow();
}

void Launcher::StartGame() {
    // Written before the spawn, so that the value is in place when the game starts.
    WriteBackSettings();
    const std::string program = programFolder + "/" + kGameProgram;
    ZSpawnRequest request;
    request.program = program.c_str();
    request.folder = programFolder.c_str();
    ZSpawnError error = ZSpawnError::None;
    if (!ZSpawnProcess(request, &error)) {
        host.ShowMessage(std::string(SpawnMessage(error)) + "\n" + program, "Error");
        // The launcher stays open after a failed start, so the start button's light has to fade
        // here; its OnClick does not do it.
        if (LauncherButton* b = Button(8))
            b->PointerLeave();
        return;
    }
    // The game is not added to children: the window closes, and its exit code is not awaited.
    host.CloseWindow();
}
