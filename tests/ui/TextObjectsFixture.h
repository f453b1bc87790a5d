#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>

#include "app/ZGameScene.h"
#include "app/ZGameState.h"
#include "devices/ZInputDevice.h"
#include "render/ZCurrentRenderer.h"
#include "render/ZRenderer.h"
#include "render/ZView.h"
#include "tests/render/FakeVideoDevice.h"
#include "tests/support/TestSupport.h"
#include "ui/ZActionMap.h"

namespace dusk::test {

// A keyboard and mouse in one: a character queue, key states and mouse axes and buttons.
class FakeInput : public ZInputDevice {
  public:
    int32_t Query(int32_t kind, int32_t index) override {
        if (kind == 3) {
            if (chars.empty())
                return 0;
            int32_t c = chars.front();
            chars.pop_front();
            return c;
        }
        if (kind == 2)
            return index >= 0 && index < 256 ? keys[index] : 0;
        if (kind == 0)
            return index == 1 ? dx : index == 2 ? dy : 0;
        if (kind == 1)
            return index >= 0 && index < 4 ? buttons[index] : 0;
        return 0;
    }
    void Reset() override { chars.clear(); }
    void Type(const char* text) {
        for (const char* p = text; *p; ++p)
            chars.push_back(static_cast<uint8_t>(*p));
    }
    std::deque<int32_t> chars;
    int32_t keys[256] = {};
    int32_t buttons[4] = {};
    int32_t dx = 0, dy = 0;
};

// A one-bit ".zft" of 8-pixel cells for the whole repertoire, every glyph a filled box with an
// advance of 8.
inline std::string BoxFont() {
    constexpr int32_t Cell = 8, Glyphs = 3648;
    std::string bytes(16, '\0');
    bytes[4] = Cell;
    for (int32_t g = 0; g < Glyphs; ++g) {
        bytes += std::string(Cell, '\xFF');
        bytes += std::string("\x08\x00", 2);
    }
    return bytes;
}

// A game scene in a scratch folder with the given start script, a recording video device and
// fake input devices bound through a small keyset.
class TextObjectsTest : public ::testing::Test {
  protected:
    static constexpr const char* kKeyset = "2\nTalk {key keystate 32} \nClick {mouse button 0} \n";

    void SetUp() override { Start(""); }

    void Start(const std::string& script) {
        scene.reset();
        chdir.reset();
        dir = std::make_unique<TempDir>();
        ASSERT_TRUE(WriteFile(dir->File("data/script/_duskhall.scp"),
                              script.empty() ? "ScriptMain() { }\nProcess() { }\n" : script));
        ASSERT_TRUE(WriteFile(dir->File("data/misc/keyset.txt"), kKeyset));
        ASSERT_TRUE(WriteFile(dir->File("font.zft"), BoxFont()));
        chdir = std::make_unique<ScopedChdir>(dir->Path());
        renderer.video = &video;
        ZSetCurrentRenderer(&renderer);
        ZActionMap& map = ZTheActionMap();
        map.SetDevices(&input, &input);
        map.LoadActionMap("data/misc/keyset.txt");
        while (map.Depth() > 0)
            map.PopInputOwner();
        scene = std::make_unique<ZGameScene>(&renderer);
        scene->Message("게임시작", "시작");
    }

    void TearDown() override {
        scene.reset();
        ZTheActionMap().SetDevices(nullptr, nullptr);
        ZTheActionMap().LoadActionMap("");
        ZSetCurrentRenderer(nullptr);
        renderer.video = nullptr;
        chdir.reset();
        dir.reset();
    }

    void Run(int updates, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < updates; ++i)
            scene->Update(dt);
    }
    // Runs updates until the game clock has passed the given seconds.
    void RunFor(float seconds) {
        const float end = ZTheGame().gameClock + seconds;
        for (int i = 0; i < 100000 && ZTheGame().gameClock < end; ++i)
            scene->Update(1.0f / 60.0f);
    }

    // The saved text of slot 1, without the game scene's closing lines.
    std::string SavedText() {
        EXPECT_TRUE(scene->SaveScene(1));
        return ReadFile(dir->File("save/zsav1.sav"));
    }

    // Loads slot 1 and lets the old objects go with one frame, the game clock held still so
    // that a save right after shows the loaded state.
    void Reload() {
        ASSERT_TRUE(scene->LoadScene(1));
        scene->Message("게임시작", "멈춤");
        Run(1);
    }

    FakeVideoDevice video;
    ZRenderer renderer;
    FakeInput input;
    std::unique_ptr<TempDir> dir;
    std::unique_ptr<ScopedChdir> chdir;
    std::unique_ptr<ZGameScene> scene;
};

} // namespace dusk::test
