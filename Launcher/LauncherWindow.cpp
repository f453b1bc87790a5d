/*
 * Puts the launcher on the screen with FLTK and serves as its host. Pointer events go into the
 * launcher, which calls back through the host methods to redraw, to start timers or to show boxes.
 * Two timeouts drive it from the event loop, one for the button fade and one for started programs,
 * and each stops itself when the launcher reports nothing more to do. Start must succeed before
 * the window is shown, as it sets the size and the trace table.
 */
#include "Launcher/LauncherWindow.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <cstdio>
#include <cstdlib>

#include "Launcher/LauncherDeviceDialog.h"
#include "Launcher/LauncherMessages.h"

namespace {

// FLTK timeouts are given in seconds.
constexpr double kTimerPeriod = Launcher::kTimerPeriodMs / 1000.0;
constexpr double kChildPeriod = 0.2;

} // namespace

LauncherWindow::LauncherWindow(const std::string& programFolder, ZSingleInstance& instance)
    : Fl_Window(520, 320, "DuskHall"), launcher(*this, programFolder), instance(instance) {
    // An Fl_Window opens itself as the current group when constructed; closing it keeps widgets
    // made later from becoming its children.
    end();
    border(0);
    const char* trace = std::getenv("DUSK_LAUNCHER_TRACE");
    tracing = trace && *trace;
}

LauncherWindow::~LauncherWindow() {
    // Both timeouts hold a bare pointer to this window and must not fire after it is gone.
    Fl::remove_timeout(TimerTick, this);
    Fl::remove_timeout(ChildTick, this);
}

bool LauncherWindow::Start(std::string* reason) {
    if (!launcher.Start(reason))
        return false;
    size(launcher.Width(), launcher.Height());
    // Centred on the usable part of the screen.
    int x = 0, y = 0, w = 0, h = 0;
    Fl::screen_work_area(x, y, w, h);
    position(x + (w - launcher.Width()) / 2, y + (h - launcher.Height()) / 2);
    // Trace indexes this table by slot. A timer begun by the launcher's start cannot tick earlier,
    // because timeouts run only from the event loop.
    tracedLevels.assign(Launcher::kMaxButtons, 0);
    return true;
}

void LauncherWindow::draw() {
    const LauncherImage& picture = launcher.WindowPicture();
    // The picture is kept in blue, green, red order; the display takes red first.
    rgb.resize(picture.bytes.size());
    for (size_t i = 0; i + 2 < picture.bytes.size(); i += 3) {
        rgb[i] = picture.bytes[i + 2];
        rgb[i + 1] = picture.bytes[i + 1];
        rgb[i + 2] = picture.bytes[i];
    }
    fl_draw_image(rgb.data(), 0, 0, picture.width, picture.height, 3, 0);
    if (!firstFrameDrawn) {
        firstFrameDrawn = true;
        if (tracing)
            std::fprintf(stderr, "launcher: first frame\n");
        // Hiding waits for a zero timeout so that the window is not hidden inside its own draw;
        // with no window left, Fl::run returns.
        if (exitAfterFirstFrame)
            Fl::add_timeout(
                0, [](void* w) { static_cast<LauncherWindow*>(w)->hide(); }, this);
    }
}

int LauncherWindow::handle(int event) {
    switch (event) {
        case FL_ENTER:
        case FL_MOVE:
            launcher.MouseMove(Fl::event_x(), Fl::event_y());
            return 1;
        case FL_LEAVE:
            // During a drag the window may lag behind the pointer, so a leave event is ignored
            // then.
            if (!dragging)
                launcher.MouseMove(-1, -1);
            return 1;
        case FL_PUSH:
            if (Fl::event_button() != FL_LEFT_MOUSE)
                return 1;
            // LeftButtonDown takes no position, so the launcher must be told the pointer's place
            // first.
            launcher.MouseMove(Fl::event_x(), Fl::event_y());
            if (!launcher.LeftButtonDown()) {
                // Not on a button: the window follows the pointer until the button is let go.
                dragging = true;
                // Keeps the pointer's offset inside the window. Pressed at 300 with the window at
                // 250, the offset is 50; a pointer at 320 then puts the window at 270.
                dragX = Fl::event_x_root() - x_root();
                dragY = Fl::event_y_root() - y_root();
            }
            // FLTK sends the drag and release events to the widget that accepted the push.
            return 1;
        case FL_DRAG:
            if (dragging)
                position(Fl::event_x_root() - dragX, Fl::event_y_root() - dragY);
            return 1;
        case FL_RELEASE:
            dragging = false;
            return 1;
        default:
            return Fl_Window::handle(event);
    }
}

void LauncherWindow::BringToFront() {
    show(); // raises a window that is already shown
    if (tracing)
        std::fprintf(stderr, "launcher: brought to the front\n");
}

void LauncherWindow::StartTimer() {
    if (timerRunning)
        return;
    // The flag keeps a second request from adding another timeout, which would double the speed of
    // the fade.
    timerRunning = true;
    Fl::add_timeout(kTimerPeriod, TimerTick, this);
}

void LauncherWindow::TimerTick(void* self) {
    auto* w = static_cast<LauncherWindow*>(self);
    const bool changed = w->launcher.Tick();
    if (w->tracing)
        w->Trace();
    // repeat_timeout counts from the moment this timeout was due, so small delays do not add up.
    if (changed)
        Fl::repeat_timeout(kTimerPeriod, TimerTick, self);
    else
        w->timerRunning = false;
}

// Each button's new light level, for scripted checks of the fade.
void LauncherWindow::Trace() {
    for (int32_t slot = 0; slot < Launcher::kMaxButtons; ++slot) {
        const LauncherButton* b = launcher.Button(slot);
        if (!b || b->Level() == tracedLevels[slot])
            continue;
        tracedLevels[slot] = b->Level();
        std::fprintf(stderr, "light %d %d\n", slot, b->Level());
    }
}

void LauncherWindow::ShowDeviceDialog() {
    LauncherRunDeviceDialog();
}

void LauncherWindow::ShowMessage(const std::string& text, const char* caption) {
    LauncherShowMessage(text, caption);
}

bool LauncherWindow::Confirm(const std::string& text, const char* caption) {
    return LauncherConfirm(text, caption);
}

void LauncherWindow::WatchChildren() {
    if (childTimerRunning)
        return;
    childTimerRunning = true;
    Fl::add_timeout(kChildPeriod, ChildTick, this);
}

void LauncherWindow::ChildTick(void* self) {
    auto* w = static_cast<LauncherWindow*>(self);
    // Once polling returns false the flag is cleared, and the next WatchChildren starts a fresh
    // timeout.
    if (w->launcher.PollChildren())
        Fl::repeat_timeout(kChildPeriod, ChildTick, self);
    else
        w->childTimerRunning = false;
}
