/*
 * Runs the title inside a real game scene with fake devices, so that a test can walk through the
 * menus and read the result from the screen number, the drawn polygons or the script's globals.
 * SetUp fills a scratch folder, changes into it and binds the devices before it makes the scene;
 * TearDown removes the scene first and then unbinds them. The helpers put input into the fakes,
 * and it takes effect with the next Step. Tests usually pass the logos first and then go from item
 * to item.
 */
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>

#include "app/ZGameScene.h"
#include "app/ZGameState.h"
#include "render/ZCurrentRenderer.h"
#include "render/ZRenderer.h"
#include "script/ZScriptParser.h"
#include "tests/render/FakeVideoDevice.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/TextObjectsFixture.h"
#include "ui/ZActionMap.h"
#include "ui/ZMenuTables.h"
#include "ui/ZObjTitle.h"

namespace dusk::test {

// An IME: typed characters, two-byte ones packed lead byte low as the device returns them.
class FakeIme : public ZInputDevice {
  public:
    int32_t Query(int32_t kind, int32_t index) override {
        // Only kind 3 reads characters. Index -2 returns before the queue is touched, so it takes
        // no character away.
        if (kind != 3 || index == -2 || chars.empty())
            return 0;
        const int32_t c = chars.front();
        chars.pop_front();
        return c;
    }
    void Reset() override { chars.clear(); }
    void Type(const char* text) {
        // Read as unsigned bytes, since a signed char would never reach 0x80. The bytes 0xB0 0xA1
        // are queued as 0xA1B0. A high byte right before the terminator is queued alone, so the
        // loop cannot step past the end.
        for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
            if (*p >= 0x80 && p[1]) {
                chars.push_back(p[0] | p[1] << 8);
                ++p;
            } else {
                chars.push_back(*p);
            }
        }
    }
    std::deque<int32_t> chars;
};

// A game scene in a scratch folder whose start script shows the title, with the demo's menu
// files and fonts (links to the build's; every write replaces a link, never its target) and
// fake keyboard, mouse and IME devices.
class TitleTest : public ::testing::Test {
  protected:
    // The name given to LoadObject here is the one Title() searches for.
    static constexpr const char* kScript = "$GameStatus = \"\";\n$GameLavel = 0;\n"
                                           "ScriptMain() { LoadObject(\"ZObjTitle\", \"메뉴\", "
                                           "\"\"); }\nProcess() { }\n";

    void SetUp() override {
        namespace fs = std::filesystem;
        const std::string misc = BinDir() + "/data/misc";
        // TearDown runs even after a skip, so it has to cope with a scene that was never made.
        if (!fs::exists(misc + "/menu/menurect.ini"))
            GTEST_SKIP() << "the menu files are not built (" << misc << "/menu)";
        ASSERT_TRUE(WriteFile(dir.File("data/script/_duskhall.scp"), kScript));
        ASSERT_TRUE(WriteFile(dir.File("data/misc/keyset.txt"),
                              ReadFile(SourceDir() + "/data/misc/keyset.txt")));
        fs::create_directories(dir.File("data/misc/menu"));
        for (const char* folder : {"", "/menu"})
            for (const auto& e : fs::directory_iterator(misc + folder))
                if (e.is_regular_file())
                    fs::create_symlink(e.path(), dir.File("data/misc" + std::string(folder) + "/" +
                                                          e.path().filename().string()));
        // The same rectangles the title finds through its link, so the helpers click where the
        // items really are.
        rects.Load((misc + "/menu/menurect.ini").c_str());
        // Must come before the action map and the scene, as the paths from here on are relative to
        // the scratch folder.
        chdir = std::make_unique<ScopedChdir>(dir.Path());
        renderer.video = &video;
        ZSetCurrentRenderer(&renderer);
        ZActionMap& map = ZTheActionMap();
        map.SetDevices(&input, &input);
        map.SetIme(&ime);
        map.LoadActionMap("data/misc/keyset.txt");
        // The current screen is static and outlives the scene, so it is reset before a scene is
        // made and again after it is gone.
        ZObjTitle::ResetProgram();
        scene = std::make_unique<ZGameScene>(&renderer);
    }

    void TearDown() override {
        scene.reset();
        ZObjTitle::ResetProgram();
        ZActionMap& map = ZTheActionMap();
        // The action map is global and would otherwise keep pointers to fakes that end with this
        // test.
        map.SetDevices(nullptr, nullptr);
        map.SetIme(nullptr);
        map.LoadActionMap("");
        ZSetCurrentRenderer(nullptr);
        renderer.video = nullptr;
        chdir.reset();
    }

    // Null until the start script has made the title, so it is looked up anew for each use.
    ZObjTitle* Title() { return dynamic_cast<ZObjTitle*>(scene->FindObject("메뉴")); }

    // One update and one draw, as the game runs them.
    void Step() {
        scene->Update(1.0f / 60.0f);
        scene->Draw();
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i)
            Step();
    }

    // The cursor to a design position, through the mouse's movement.
    void MoveTo(float x, float y) {
        ZObjTitle* title = Title();
        ASSERT_NE(title, nullptr);
        // The device reports movement, so this is the scaled target less the present position. On
        // a screen 1280 wide, x = 320 becomes 640; with the cursor at 500 the movement is 140.
        input.dx = static_cast<int32_t>(x * video.width / 640.0f - title->CursorX());
        input.dy = static_cast<int32_t>(y * video.height / 480.0f - title->CursorY());
        Step();
        input.dx = input.dy = 0;
    }
    void MoveToItem(int32_t index) {
        const ZMenuRects::Rect* r = rects.At(index);
        ASSERT_NE(r, nullptr) << index;
        MoveTo(r->rect.x + r->rect.width / 2, r->rect.y + r->rect.height / 2);
    }
    void Click() {
        // Press and release each get a step of their own, so that the next click is seen as a new
        // press.
        input.buttons[0] = 1;
        Step();
        input.buttons[0] = 0;
        Step();
    }
    void ClickItem(int32_t index) {
        MoveToItem(index);
        Click();
    }
    void Key(int32_t code) {
        input.chars.push_back(code);
        Step();
    }
    // Runs until the title shows the screen with its fade-out done (at most two seconds).
    bool ReachScreen(int32_t screen) {
        for (int i = 0; i < 120; ++i) {
            // The state is checked before stepping, so a screen already shown returns at once; a
            // missing title is waited for.
            ZObjTitle* title = Title();
            if (title && ZObjTitle::CurrentScreen() == screen && !title->Fading())
                return true;
            Step();
        }
        return false;
    }
    void SkipLogos() {
        // The first step gives the title a chance to exist before the click.
        Step();
        Click();
        ASSERT_TRUE(ReachScreen(ZObjTitle::MainMenu));
        Steps(31); // the fade-in
    }
    // Clicks the items in turn, each leading to the next screen.
    void Walk(std::initializer_list<std::pair<int32_t, int32_t>> clicks) {
        for (const auto& [item, screen] : clicks) {
            ClickItem(item);
            // A failed assertion leaves only Walk; the calling test goes on unless it checks for
            // the failure itself.
            ASSERT_TRUE(ReachScreen(screen)) << "item " << item << " to screen " << screen
                                             << ", shown " << ZObjTitle::CurrentScreen();
            Steps(31);
        }
    }
    const ZScriptValue* Global(const char* name) {
        auto* parser = dynamic_cast<ZScriptParser*>(scene->FindObject("ScriptParser"));
        return parser ? parser->FindGlobal(name) : nullptr;
    }

    // Members are destroyed in reverse order, so the folder outlasts everything that uses it.
    TempDir dir;
    std::unique_ptr<ScopedChdir> chdir;
    FakeVideoDevice video;
    ZRenderer renderer;
    FakeInput input;
    FakeIme ime;
    ZMenuRects rects;
    std::unique_ptr<ZGameScene> scene;
};

} // namespace dusk::test
