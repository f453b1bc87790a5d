#pragma once

#include <cstdio>
#include <memory>

#include "foundation/ZFile.h"
#include "tests/ui/ScreensFixture.h"

namespace dusk::test {

// The built game's folder as the game sees it, the scene started by the demo's start script.
class DemoScreensTest : public ScreensTest {
  protected:
    void SetUp() override {
        inBin = std::make_unique<ScopedChdir>(BinDir());
        ZMountPack("duskhall.nop"); // the scripts and tables, as the game mounts them
        ASSERT_TRUE(OpenDevice());
        renderer = std::make_unique<ZRenderer>();
        renderer->video = video;
        view.reset(renderer->CreateView(nullptr));
        ZSetCurrentRenderer(renderer.get());
        ZActionMap& map = ZTheActionMap();
        map.SetDevices(&input, &input);
        ASSERT_EQ(map.LoadActionMap("data/misc/keyset.txt"), 0);
        while (map.Depth() > 0)
            map.PopInputOwner();
        ZGameSceneSettings newGame;
        newGame.newGame = true; // past the film and the title
        scene = std::make_unique<ZGameScene>(renderer.get(), newGame);
        Run(2);
        player = dynamic_cast<ZObjPlayer*>(scene->FindObject("유저"));
        ASSERT_NE(player, nullptr) << "the demo's start script makes the player";
        board = new Switchboard;
        scene->AddObject(board, true);
        scene->NameObject(board, "허드");
        Run(1);
        baseDepth = ZTheActionMap().Depth();
    }
    void TearDown() override {
        ScreensTest::TearDown();
        ZUnmountPacks();
        inBin.reset();
    }
    // Points at a prop and clicks it, as the player does.
    void ClickProp(const char* name) {
        ZObjBase* prop = scene->FindObject(name);
        ASSERT_NE(prop, nullptr) << name;
        const float* p = prop->Position();
        char at[96];
        std::snprintf(at, sizeof at, "%f %f %f null", p[0], p[1] + 1.0f, p[2]);
        prop->Message("지시", at);
        prop->Message("선택", "");
        Run(1);
    }
    std::unique_ptr<ScopedChdir> inBin;
};

} // namespace dusk::test
