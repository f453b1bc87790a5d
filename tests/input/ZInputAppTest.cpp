// The input devices inside the application's own loop: the plug-in's keyboard, mouse and IME
// are registered as hooks and polled devices, the window gets the focus, keys are typed into it
// by another program, and each step reads them back.
#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/ZApp.h"
#include "app/ZScene.h"
#include "devices/ZDevice.h"
#include "platform/ZClock.h"
#include "platform/ZMessages.h"
#include "platform/ZSdlWindow.h"
#include "platform/ZWindow.h"
#include "tests/input/InputTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

class InputApp;

class TypingScene : public ZScene {
  public:
    explicit TypingScene(InputApp* app) : app(app) {}
    void Update(float dt) override;
    void Draw() override {}
    InputApp* app;
};

class InputApp : public ZApp {
  public:
    explicit InputApp(ZEnumInputDevicesFn enumerate) : enumerate(enumerate) {}
    int32_t Init() override {
        keyboard.reset(enumerate(0)->Create("keyboard", Window()));
        mouse.reset(enumerate(0)->Create("mouse", Window()));
        ime.reset(enumerate(1)->Create("", Window()));
        if (!keyboard || !mouse || !ime)
            return 0;
        for (ZInputDevice* d : {keyboard.get(), mouse.get(), ime.get()})
            AddMessageHook(d);
        AddPolledDevice(keyboard.get());
        AddPolledDevice(mouse.get());
        ime->Reset();
        ZShowWindow(Window());
        SetUpdateRate(60.0f);
        return 1;
    }
    void Shutdown() override {
        ime.reset();
        mouse.reset();
        keyboard.reset();
    }
    ZScene* CreateScene() override { return new TypingScene(this); }
    uint32_t GetTime() override { return ZTimeGetTime(); }

    ZEnumInputDevicesFn enumerate;
    std::unique_ptr<ZInputDevice> keyboard, mouse, ime;
    int step = 0;
    int typedAt = -1;    // step during which the other program typed
    double typedEnd = 0; // when it had finished, on the schedule's clock
    int focusedAt = -1;  // first step with the window focused
    std::vector<int> keys, text;
    std::vector<double> scheduled; // of every step, on the schedule's clock
    std::vector<int> keySteps;
    bool sawHeldShift = false;
};

void TypingScene::Update(float dt) {
    InputApp& a = *app;
    ++a.step;
    a.scheduled.push_back(a.NextUpdate());
    for (int c; (c = a.keyboard->Query(3, 0)) != 0;) {
        a.keys.push_back(c);
        a.keySteps.push_back(a.step);
    }
    for (int c; (c = a.ime->Query(3, 0)) != 0;)
        a.text.push_back(c);
    if (a.keyboard->Query(2, 129))
        a.sawHeldShift = true;
    bool focused = SDL_GetWindowFlags(ZSdlWindow(a.Window())) & SDL_WINDOW_INPUT_FOCUS;
    if (focused && a.focusedAt < 0)
        a.focusedAt = a.step;
    if (a.focusedAt >= 0 && a.step == a.focusedAt + 5) {
        // A syllable the input method finished, then plain keys typed by another program while
        // the loop stands still; the keys wait in the window system's queue.
        PushTextInput(Utf8(u8"한"));
        a.typedAt = a.step;
        if (std::system("xdotool key --delay 20 h shift+1 keydown Shift_L") != 0)
            next = nullptr;
        a.typedEnd = a.Now();
    }
    if (a.typedAt >= 0 && a.step == a.typedAt + 10) {
        if (std::system("xdotool keyup Shift_L") != 0)
            next = nullptr;
    }
    if (a.step >= 400 || (a.typedAt >= 0 && a.step >= a.typedAt + 30))
        next = nullptr;
}

TEST(InputInTheLoop, KeysTypedIntoTheWindowReachTheSteps) {
    std::string path = dusk::test::BinDir() + "/libgrelmark.so";
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto enumerate = reinterpret_cast<ZEnumInputDevicesFn>(dlsym(library, "ZEnumInputDevices"));
    ASSERT_NE(enumerate, nullptr);
    {
        InputApp app(enumerate);
        EXPECT_EQ(app.Run(nullptr, "GrelmarkInput", "DuskHall"), 0);
        ASSERT_GE(app.typedAt, 0) << "the window never had the focus";
        EXPECT_EQ(app.keys, (std::vector<int>{'H', 129, '!', 129}));
        EXPECT_TRUE(app.sawHeldShift);
        // Plain characters come as the window's character messages, the syllable as the input
        // method's result: each once, in order.
        EXPECT_EQ(app.text, (std::vector<int>{0xD1C7, 'h', '!'}));
        // The loop stood still while the keys were typed; it learns of them when it next reads
        // the window system, and they land in the first step scheduled after that (no earlier
        // catch-up step sees them, and no later one).
        int due = app.typedAt + 1;
        while (due <= static_cast<int>(app.scheduled.size()) &&
               app.scheduled[static_cast<size_t>(due - 1)] < app.typedEnd)
            ++due;
        ASSERT_EQ(app.keySteps.size(), 4u);
        for (int s : app.keySteps) {
            EXPECT_GE(s, due);
            EXPECT_LE(s, due + 1);
        }
    }
    dlclose(library);
}

} // namespace
