/*
 * Builds and runs the modal window in which a video device and one of its modes are chosen.
 * LauncherDeviceSettings holds the data and does the storing; the widgets mirror it by index, so
 * their order must match its lists. Choosing a device refills the modes, "Set" stores the pair,
 * and the window closes only on a successful store or a cancel. Run loops until the window is
 * hidden and returns the result the callbacks left.
 */
#include "Launcher/LauncherDeviceDialog.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Tabs.H>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Launcher/LauncherDeviceSettings.h"
#include "Launcher/LauncherMessages.h"
#include "platform/ZCodePage.h"
#include "platform/ZDirectory.h"
#include "platform/ZLibrary.h"
#include "platform/ZRegistry.h"

namespace {

// Dialog units of the layout to pixels.
constexpr int U(int units) {
    // Integer arithmetic drops the half pixel: U(5) is 7, U(10) is 15.
    return units * 3 / 2;
}

// The device box also moves through its entries with the arrow keys, without opening its menu.
class DeviceChoice : public Fl_Choice {
  public:
    using Fl_Choice::Fl_Choice;
    int handle(int event) override {
        if (event == FL_KEYBOARD && (Fl::event_key() == FL_Down || Fl::event_key() == FL_Up) &&
            size() > 1) {
            // With three devices size() is 4, so the last valid index is 2.
            const int last = size() - 2; // the menu ends with an empty item
            const int next = value() + (Fl::event_key() == FL_Down ? 1 : -1);
            // Setting the value from code does not run the callback, so it is called by hand;
            // without it the mode list would still show the previous device.
            if (next >= 0 && next <= last && value(next))
                do_callback();
            // The key is consumed at either end of the list too, so it does not go on to move the
            // focus.
            return 1;
        }
        return Fl_Choice::handle(event);
    }
};

std::string Utf8(const std::string& cp949) {
    char text[1024];
    ZCp949ToUtf8(cp949.c_str(), text, sizeof text);
    return text;
}

bool Tracing() {
    // Unset and empty both mean no tracing.
    const char* trace = std::getenv("DUSK_LAUNCHER_TRACE");
    return trace && *trace;
}

class DeviceDialog {
  public:
    DeviceDialog() : window(U(214), U(181), "Device Setting") {
        // Widgets join the group that is open when they are made; the window owns them all.
        auto* frame = new Fl_Box(U(5), 0, U(205), U(175));
        frame->box(FL_ENGRAVED_FRAME);
        auto* tabs = new Fl_Tabs(U(10), U(10), U(190), U(135));
        // The pages start 22 pixels down to leave room for the tab labels: the tabs span 15 to
        // 217, the pages 37 to 217.
        const int top = U(10) + 22, height = U(135) - 22;
        auto* graphic = new Fl_Group(U(10), top, U(190), height, "Graphic");
        Label(U(15), U(30), "Device");
        devices = new DeviceChoice(U(15), U(40), U(115), 22);
        Label(U(15), U(60), "Mode");
        modes = new Fl_Hold_Browser(U(15), U(70), U(115), U(60));
        // Closes the page; without it the sound page would be created inside this one.
        graphic->end();
        auto* sound = new Fl_Group(U(10), top, U(190), height, "Sound");
        Label(U(15), U(30), "Device");
        auto* soundDevices = new Fl_Choice(U(15), U(40), U(115), 22);
        soundDevices->add("Default Sound Device");
        soundDevices->value(0);
        // Shown on the sound tab, never usable.
        auto* play = new Fl_Button(U(135), U(40), U(50), 22, "Play");
        play->deactivate();
        sound->end();
        tabs->end();
        auto* set = new Fl_Return_Button(U(95), U(150), U(50), 22, "Set");
        auto* cancel = new Fl_Button(U(149), U(150), U(50), 22, "Cancel");
        window.end();
        window.set_modal();

        devices->callback(DeviceChanged, this);
        set->callback(SetPressed, this);
        cancel->callback(CancelPressed, this);
        // The window's own close button acts as "Cancel".
        window.callback(CancelPressed, this);

        for (const std::string& name : settings.Devices()) {
            const std::string shown = Utf8(name);
            // add() reads "/" and "&" as menu syntax; the name goes in as it is.
            const int index = devices->insert(-1, "x", 0, nullptr);
            devices->replace(index, shown.c_str());
        }
        // The settings object already chose index 0 when it was constructed, so the box only has
        // to show it. No callback fires, hence the direct FillModes call.
        if (!settings.Devices().empty())
            devices->value(0);
        FillModes();
    }

    int Run() {
        int x = 0, y = 0, w = 0, h = 0;
        Fl::screen_work_area(x, y, w, h);
        window.position(x + (w - window.w()) / 2, y + (h - window.h()) / 2);
        window.show();
        Fl::focus(devices);
        // Called once the window is up, so the messages appear while the dialog is already
        // showing.
        ReportProblems();
        // SetPressed and CancelPressed hide the window, which ends this loop.
        while (window.shown())
            Fl::wait();
        return result;
    }

  private:
    void ReportProblems() {
        const std::vector<std::string> files = ZListFiles(".", ".so");
        std::string failed;
        for (const std::string& file : files) {
            // Loaded here only to learn whether it works and why not, then released; the settings
            // object keeps a count but no error texts.
            ZLibraryHandle library = ZLoadLibrary(file.c_str());
            if (library)
                ZFreeLibrary(library);
            else
                failed += "\n" + file + ": " + ZLibraryError();
        }
        if (!failed.empty())
            LauncherShowMessage("These plug-ins could not be loaded:" + failed, "Device Setting");
        // With no library at all the missing video device goes without saying, so just one of
        // these two messages is shown.
        if (settings.LibraryCount() == 0)
            LauncherShowMessage("No device plug-ins (*.so) were found in this folder; the game "
                                "will have no devices->",
                                "Device Setting");
        else if (settings.Devices().empty())
            LauncherShowMessage("The plug-ins here offer no video device.", "Device Setting");
    }

    void FillModes() {
        modes->clear();
        for (const std::string& mode : settings.Modes())
            modes->add(Utf8(LauncherShownMode(mode)).c_str());
        // Browser lines count from 1, so value(1) selects the first mode, which is index 0 in the
        // settings.
        if (modes->size() > 0)
            modes->value(1);
        if (Tracing())
            Trace();
        // Having no device at all is left to ReportProblems; this is for a chosen device with an
        // empty mode list.
        if (settings.ChosenDevice() >= 0 && settings.Modes().empty())
            LauncherShowMessage("The device \"" +
                                    Utf8(settings.Devices()[settings.ChosenDevice()]) +
                                    "\" offers no modes->",
                                "Device Setting");
    }

    // The widgets' contents, for scripted checks.
    void Trace() {
        // The menu's size includes its closing empty item, so the loop stops one short, while the
        // browser below runs from 1 up to and including its size.
        for (int i = 0; i + 1 < devices->size(); ++i)
            std::fprintf(stderr, "dialog device %d \"%s\"%s\n", i, devices->text(i),
                         i == devices->value() ? " chosen" : "");
        for (int i = 1; i <= modes->size(); ++i)
            std::fprintf(stderr, "dialog mode \"%s\"%s\n", modes->text(i),
                         i == modes->value() ? " selected" : "");
        // Ends each dump, so a reader of the output knows the list is complete. A dump follows
        // every refill, not just the first.
        std::fprintf(stderr, "dialog ready\n");
    }

    static void DeviceChanged(Fl_Widget*, void* self) {
        auto* d = static_cast<DeviceDialog*>(self);
        // The choice has to come first, because FillModes reads the modes of the device now
        // chosen.
        d->settings.ChooseDevice(d->devices->value());
        d->FillModes();
    }

    static void SetPressed(Fl_Widget*, void* self) {
        auto* d = static_cast<DeviceDialog*>(self);
        using R = LauncherDeviceSettings::StoreResult;
        switch (d->settings.Store(d->modes->value() - 1)) {
            case R::Stored:
                d->result = 1;
                d->window.hide();
                return;
            case R::NothingSelected:
                LauncherShowMessage("Choose a device and one of its modes first; nothing was "
                                    "stored.",
                                    "Device Setting");
                return;
            case R::TooLong:
                LauncherShowMessage("The device name and mode are longer than the game can "
                                    "read back; nothing was stored.",
                                    "Device Setting");
                return;
            case R::NotWritten:
                LauncherShowMessage("The device choice could not be stored in " +
                                        ZRegistryFilePath() + ".",
                                    "Device Setting");
                return;
        }
    }

    static void CancelPressed(Fl_Widget*, void* self) {
        auto* d = static_cast<DeviceDialog*>(self);
        d->result = 2;
        d->window.hide();
    }

    // The box joins the group open at the time of the call. FLTK keeps the text pointer without
    // copying, so the text must outlive the box; string literals do.
    static void Label(int x, int y, const char* text) {
        auto* label = new Fl_Box(x, y, U(115), U(10), text);
        label->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    }

    LauncherDeviceSettings settings;
    // Stays 2 unless a store succeeds.
    int result = 2;
    Fl_Double_Window window;
    // Owned by the window through its groups, so these two pointers are not deleted here.
    DeviceChoice* devices = nullptr;
    Fl_Hold_Browser* modes = nullptr;
};

} // namespace

int LauncherRunDeviceDialog() {
    DeviceDialog dialog;
    return dialog.Run();
}
