// The application's whole life on a real (virtual) display: window, loop, messages, shutdown.
#include <SDL.h>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include <ostream>

#include <gtest/gtest.h>

#include "app/ZApp.h"
#include "app/ZScene.h"
#include "platform/ZClock.h"
#include "platform/ZMessageLoop.h"
#include "platform/ZMessages.h"
#include "platform/ZSdlWindow.h"
#include "platform/ZWindow.h"
#include "tests/support/TestSupport.h"

namespace {

struct Seen {
    uint32_t message;
    uint32_t wParam;
    int32_t lParam;
    bool operator==(const Seen&) const = default;
};

// Declared ahead because the two classes need each other: the scene keeps a pointer to the app,
// and the app's CreateScene builds the scene. The scene members that use the pointer are defined
// once both classes are complete.
class WindowApp;

// Runs a script of actions, one per update, then (when asked) ends.
class ScriptScene : public ZScene {
  public:
    explicit ScriptScene(WindowApp* app) : app(app) {}
    ~ScriptScene() override;
    void Update(float dt) override;
    void Draw() override;

    WindowApp* app;
    int updates = 0;
    int draws = 0;
};

class WindowApp : public ZApp {
  public:
    // Records the message before the base class handles it, and passes the base's answer on
    // unchanged, so recording does not alter how the application reacts.
    int32_t OnMessage(uint32_t message, uint32_t wParam, int32_t lParam) override {
        seen.push_back(Seen{message, wParam, lParam});
        return ZApp::OnMessage(message, wParam, lParam);
    }
    // Counts the call first, so a failed start is counted too. Returning 0 makes Run give up; the
    // window is shown only on the path that succeeds.
    int32_t Init() override {
        ++inits;
        if (failInit)
            return 0;
        ZShowWindow(Window());
        SetUpdateRate(60.0f);
        return 1;
    }
    void Shutdown() override { ++shutdowns; }
    ZScene* CreateScene() override { return new ScriptScene(this); }
    // The real clock drives the schedule here, so these tests take real time: ten updates at 60
    // per second last about a sixth of a second.
    uint32_t GetTime() override { return ZTimeGetTime(); }

    bool Saw(uint32_t message) const {
        for (const Seen& s : seen)
            if (s.message == message)
                return true;
        return false;
    }

    std::vector<Seen> seen;
    int inits = 0;
    int shutdowns = 0;
    int scenesDestroyed = 0;
    bool failInit = false;
    int endAfter = 10; // updates; 0 never
    void (*onUpdate)(WindowApp&, int) = nullptr;
    int width = 0, height = 0;
    std::string title, className;
    bool shown = false;
    std::vector<int> burstSizes; // updates run before each draw
    // Clock reading taken in each update; index 0 belongs to update 1.
    std::vector<uint32_t> updateTimes;
    int sinceDraw = 0;
};

ScriptScene::~ScriptScene() {
    ++app->scenesDestroyed;
}

// Closes a burst: after three updates in a row this pushes 3 and starts counting again from 0.
void ScriptScene::Draw() {
    ++draws;
    app->burstSizes.push_back(app->sinceDraw);
    app->sinceDraw = 0;
}

// Order matters: the window is sampled first, then the test's onUpdate runs with the update's
// number, counted from 1, and the end test comes last. An action set for the final update
// therefore still runs.
void ScriptScene::Update(float dt) {
    ++updates;
    ++app->sinceDraw;
    app->updateTimes.push_back(ZTimeGetTime());
    // Window facts are copied while the window exists, because Run has destroyed it by the time
    // the test checks them.
    if (updates == 2) {
        ZGetClientSize(app->Window(), &app->width, &app->height);
        app->title = SDL_GetWindowTitle(ZSdlWindow(app->Window()));
        const char* name = ZGetWindowClassName(app->Window());
        app->className = name ? name : "";
        app->shown = (SDL_GetWindowFlags(ZSdlWindow(app->Window())) & SDL_WINDOW_SHOWN) != 0;
    }
    if (app->onUpdate)
        app->onUpdate(*app, updates);
    // A null next scene ends the application. With endAfter at 10 the tenth update sets it; with 0
    // the scene never ends by itself.
    if (app->endAfter > 0 && updates >= app->endAfter)
        next = nullptr;
}

// Queues an event as if the display had sent it. The window ID ties it to this window, and SDL
// copies the event, so the local may go out of scope.
void PushWindowEvent(ZWindowHandle window, uint8_t kind, int32_t a = 0, int32_t b = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(ZSdlWindow(window));
    e.window.event = kind;
    e.window.data1 = a;
    e.window.data2 = b;
    SDL_PushEvent(&e);
}

// Decodes the wait status that system returns: the command's exit code from 0 to 255, or -1 when
// the shell did not exit normally, which no exit code can equal.
int RunProgram(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(ZAppWindow, OpensACentredWindowAndEndsWithTheScene) {
    WindowApp app;
    EXPECT_EQ(app.Run(nullptr, "Grelmark", "DuskHall"), 0);
    EXPECT_EQ(app.width, 640);
    EXPECT_EQ(app.height, 480);
    EXPECT_EQ(app.title, "DuskHall");
    EXPECT_EQ(app.className, "Grelmark");
    EXPECT_TRUE(app.shown);
    EXPECT_EQ(app.inits, 1);
    EXPECT_EQ(app.shutdowns, 1);
    EXPECT_EQ(app.scenesDestroyed, 1);
    // Activated by the layer once shown, destroyed at the end.
    EXPECT_TRUE(app.Saw(ZMsg::ActivateApp));
    EXPECT_TRUE(app.Saw(ZMsg::Destroy));
    EXPECT_EQ(app.Window(), nullptr);
}

TEST(ZAppWindow, FailedInitReturnsZeroWithoutShutdown) {
    WindowApp app;
    // Init fails after the class name was given to Run, so this test uses a name of its own and
    // unregisters it at the end, leaving the name used by the other tests alone.
    app.failInit = true;
    EXPECT_EQ(app.Run(nullptr, "GrelmarkInit", "DuskHall"), 0);
    EXPECT_EQ(app.shutdowns, 0);
    EXPECT_EQ(app.scenesDestroyed, 0);
    ZUnregisterWindowClass("GrelmarkInit");
}

TEST(ZAppWindow, DisplayEventsArriveAsEngineMessages) {
    WindowApp app;
    app.onUpdate = [](WindowApp& a, int update) {
        if (update != 3)
            return;
        // Drops the messages of the window's opening, so an early Move or Size cannot be taken for
        // one of those pushed below.
        a.seen.clear();
        PushWindowEvent(a.Window(), SDL_WINDOWEVENT_MOVED, 30, -40);
        PushWindowEvent(a.Window(), SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600);
        PushWindowEvent(a.Window(), SDL_WINDOWEVENT_EXPOSED);
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.windowID = SDL_GetWindowID(ZSdlWindow(a.Window()));
        // SDL names this key by its lower-case character, while the expected message carries 'Q':
        // the translation to upper case is part of what is checked.
        key.key.keysym.sym = SDLK_q;
        SDL_PushEvent(&key);
    };
    app.endAfter = 30;
    EXPECT_EQ(app.Run(nullptr, "Grelmark", "DuskHall"), 0);
    std::vector<Seen> wanted{{ZMsg::Move, 0, ZMsg::PackXY(30, -40)},
                             {ZMsg::Size, ZMsg::SizeRestored, ZMsg::PackXY(800, 600)},
                             {ZMsg::Paint, 0, 0},
                             {ZMsg::KeyDown, 'Q', 1}};
    // The display may add messages of its own (exposure, focus); ours come in order.
    std::vector<Seen> ours;
    // Keeps only messages equal to a wanted one and folds immediate repeats together: Move, Size,
    // Paint, Paint, KeyDown becomes the four wanted entries. A wrong order still fails.
    for (const Seen& s : app.seen) {
        for (const Seen& w : wanted)
            if (s == w && (ours.empty() || !(ours.back() == s)))
                ours.push_back(s);
    }
    EXPECT_EQ(ours, wanted);
}

TEST(ZAppWindow, NothingRunsWhileInactiveAndALongSpellResetsTheSchedule) {
    WindowApp app;
    // Static because onUpdate is a plain function pointer, so its lambda can capture nothing.
    static std::thread waker;
    app.onUpdate = [](WindowApp& a, int update) {
        if (update != 3)
            return;
        ZPostMessage(a.Window(), ZMsg::ActivateApp, 0, 0);
        // The display gives the focus back after 1.2 s.
        ZWindowHandle window = a.Window();
        waker = std::thread([window] {
            SDL_Delay(1200);
            PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_GAINED);
        });
    };
    app.endAfter = 20;
    EXPECT_EQ(app.Run(nullptr, "Grelmark", "DuskHall"), 0);
    // Must come before any assertion that can leave the test: a thread object still joinable when
    // it is destroyed terminates the program.
    waker.join();
    ASSERT_GE(app.updateTimes.size(), 4u);
    // Indexes 2 and 3 are the third and fourth updates, on either side of the pause. The limit
    // leaves 100 ms of slack under the 1200 ms delay.
    EXPECT_GE(app.updateTimes[3] - app.updateTimes[2], 1100u);
    // After the pause the schedule restarts from the present: no burst of catch-up updates.
    int largest = 0;
    for (int b : app.burstSizes)
        largest = std::max(largest, b);
    // At 60 updates per second, 1.2 s would leave about 72 updates overdue. A limit of 3 allows
    // for ordinary timing jitter but not for catching up.
    EXPECT_LE(largest, 3);
}

TEST(ZAppWindow, BorderlessForFullScreenAndBack) {
    WindowApp app;
    // Each change of border is checked one update later. The title field is reused for the
    // findings, which works because the scene itself writes it only in update 2, before this runs.
    app.onUpdate = [](WindowApp& a, int update) {
        if (update == 2)
            ZSetWindowBorderless(a.Window(), true);
        if (update == 3)
            a.title = (SDL_GetWindowFlags(ZSdlWindow(a.Window())) & SDL_WINDOW_BORDERLESS)
                          ? "borderless"
                          : "";
        if (update == 4)
            ZSetWindowBorderless(a.Window(), false);
        if (update == 5) {
            a.title += (SDL_GetWindowFlags(ZSdlWindow(a.Window())) & SDL_WINDOW_BORDERLESS)
                           ? ""
                           : ", framed";
            // Cleared right before the call, so the first message recorded afterwards shows what
            // ZUpdateWindow caused.
            a.seen.clear();
            ZUpdateWindow(a.Window());
        }
    };
    app.endAfter = 6;
    EXPECT_EQ(app.Run(nullptr, "Grelmark", "DuskHall"), 0);
    EXPECT_EQ(app.title, "borderless, framed");
    ASSERT_FALSE(app.seen.empty());
    EXPECT_EQ(app.seen.front().message, ZMsg::Paint);
}

struct CloseCase {
    const char* name;
    bool quitEvent; // a request to end the program rather than the window's close box
};

std::ostream& operator<<(std::ostream& out, const CloseCase& c) {
    return out << c.name;
}

class ZAppClose : public testing::TestWithParam<CloseCase> {};

TEST_P(ZAppClose, ClosingTheWindowEndsTheLoopAndShutsDown) {
    WindowApp app;
    // With no end by count, only the closing event can finish Run; if it were lost, the test would
    // hang.
    app.endAfter = 0;
    static bool quitEvent;
    // Assigned apart from the declaration, since a static's initializer runs once and the second
    // case would otherwise keep the first case's value.
    quitEvent = GetParam().quitEvent;
    app.onUpdate = [](WindowApp& a, int update) {
        if (update != 5)
            return;
        if (quitEvent) {
            SDL_Event e{};
            e.type = SDL_QUIT;
            SDL_PushEvent(&e);
        } else {
            PushWindowEvent(a.Window(), SDL_WINDOWEVENT_CLOSE);
        }
    };
    EXPECT_EQ(app.Run(nullptr, "Grelmark", "DuskHall"), 0);
    EXPECT_TRUE(app.Saw(ZMsg::Close));
    EXPECT_TRUE(app.Saw(ZMsg::Destroy));
    EXPECT_EQ(app.shutdowns, 1);
    EXPECT_EQ(app.scenesDestroyed, 1);
}

INSTANTIATE_TEST_SUITE_P(Close, ZAppClose,
                         testing::Values(CloseCase{"CloseBox", false}, CloseCase{"Quit", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs the built program through the shell from its own directory, covering a normal run, the
// version option and a frame count that is not a number, which must give exit code 2. The last
// command expects 255 because only the low eight bits of an exit status reach the parent, so -1
// arrives as 255.
TEST(ZAppWindow, GameProgramRunsFramesAndExits) {
    std::string bin = dusk::test::BinDir();
    EXPECT_EQ(RunProgram("cd '" + bin + "' && DUSK_NO_MESSAGEBOX=1 ./duskhall --frames 30"), 0);
    EXPECT_EQ(RunProgram("cd '" + bin + "' && ./duskhall --version >/dev/null"), 0);
    EXPECT_EQ(RunProgram("cd '" + bin + "' && ./duskhall --frames x 2>/dev/null"), 2);
    // Without any display the window cannot be made: Run's -1 is the exit code.
    EXPECT_EQ(RunProgram("cd '" + bin +
                         "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ./duskhall "
                         "--frames 1 2>/dev/null"),
              255);
}
