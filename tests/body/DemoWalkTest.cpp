/*
 * Runs the bundled start script inside a complete game scene and plays its opening through
 * scripted key and mouse state. Setup hands the fake devices to the shared action map, builds the
 * scene, loads the keyset, starts a new game through a script variable and then looks up the
 * player. The tests set a key or a movement count and call Step, which advances the scene by
 * sixtieths of a second. Teardown undoes this in an order that leaves the shared map without
 * pointers into the fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/ZGameScene.h"
#include "characters/ZObjPlayer.h"
#include "devices/ZInputDevice.h"
#include "objects/ZObjCamera.h"
#include "objects/ZObjSchool.h"
#include "objects/ZObjStaticBody.h"
#include "script/ZScriptParser.h"
#include "tests/support/TestSupport.h"
#include "ui/ZActionMap.h"

namespace dusk::test {
namespace {

constexpr int32_t kKeyForward = 87;

class Keys : public ZInputDevice {
  public:
    // Only kind 2 is answered, and an index outside 0 to 255 reads as a key that is up, so the
    // array is never read past its ends.
    int32_t Query(int32_t kind, int32_t index) override {
        return kind == 2 && index >= 0 && index < 256 ? down[index] : 0;
    }
    int32_t down[256] = {};
};

class Mouse : public ZInputDevice {
  public:
    int32_t Query(int32_t kind, int32_t index) override {
        if (kind == 0)
            return index == 1 ? dx : index == 2 ? dy : 0;
        return kind == 1 && index == 0 ? button : 0;
    }
    int32_t dx = 0, dy = 0, button = 0;
};

// The bundled start script in the game scene, steered by fake devices through the keyset.
class DemoWalk : public ::testing::Test {
  protected:
    void SetUp() override {
        ZTheActionMap().SetDevices(&keys, &mouse);
        // The scene mounts the game's pack, which holds the keyset.
        scene = std::make_unique<ZGameScene>(nullptr);
        ASSERT_EQ(ZTheActionMap().LoadActionMap("data/misc/keyset.txt"), 0);
        // The script opens on the title; "new game" there is this variable.
        Step(1);
        auto* parser = dynamic_cast<ZScriptParser*>(scene->FindObject("ScriptParser"));
        ASSERT_NE(parser, nullptr);
        parser->FindOrCreateGlobal("$GameStatus")->SetString("New");
        Step(3);
        player = dynamic_cast<ZObjPlayer*>(scene->FindObject("유저"));
        ASSERT_NE(player, nullptr) << "the start script makes the player";
    }
    // The scene goes while the devices it was steered by still exist. The action map outlives the
    // test, so its pointers to these members must be cleared.
    void TearDown() override {
        scene.reset();
        ZTheActionMap().SetDevices(nullptr, nullptr);
        ZTheActionMap().LoadActionMap("");
    }
    // Mouse movement is cleared after each update, so a turn set before Step(2) is applied once,
    // not twice.
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            scene->Update(1.0f / 60.0f);
            mouse.dx = mouse.dy = 0;
        }
    }
    // Works only towards a growing coordinate and gives up quietly after 900 updates, so a blocked
    // walk shows only in the caller's later checks.
    void WalkTo(int axis, float at) {
        keys.down[kKeyForward] = 1;
        for (int i = 0; i < 900 && player->PhysicalPosition()[axis] < at; ++i)
            Step();
        keys.down[kKeyForward] = 0;
        Step(3);
    }
    // The button is held for one update and up for the next, so a second click starts again from a
    // released button.
    void Click() {
        mouse.button = 1;
        Step();
        mouse.button = 0;
        Step();
    }

    Keys keys;
    Mouse mouse;
    std::unique_ptr<ZGameScene> scene;
    ZObjPlayer* player = nullptr;
};

TEST_F(DemoWalk, TheStartBuildsTheLevelPlayerCameraDoorAndKey) {
    EXPECT_NE(dynamic_cast<ZObjSchool*>(scene->FindObject("배경")), nullptr);
    auto* camera = dynamic_cast<ZObjCamera*>(scene->FindObject("카메라"));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->Followed(), player);
    EXPECT_NE(dynamic_cast<ZObjStaticBody*>(scene->FindObject("문")), nullptr);
    EXPECT_NE(dynamic_cast<ZObjStaticBody*>(scene->FindObject("열쇠")), nullptr);
    Step(60);
    EXPECT_NEAR(player->PhysicalPosition()[1], 8.0f, 0.5f);
    // Facing along the corridor.
    EXPECT_GT(player->Orientation()[6], 0.99f);
}

TEST_F(DemoWalk, TheKeyIsPickedUpAndTheDoorOpensWhenClicked) {
    Step(30);
    WalkTo(0, 126.0f);
    mouse.dy = 583; // look down at the key on the floor
    Step(2);
    Click();
    ASSERT_EQ(player->Items().size(), 1u) << player->Cursor();
    EXPECT_EQ(player->Items()[0], "열쇠");
    Step(2);
    EXPECT_EQ(scene->FindObject("열쇠"), nullptr);
    mouse.dy = -583;
    Step();
    WalkTo(0, 220.0f);
    mouse.dx = -417; // a quarter turn left, to the door
    Step(2);
    EXPECT_GT(player->Orientation()[8], 0.99f);
    auto* door = dynamic_cast<ZObjStaticBody*>(scene->FindObject("문"));
    ASSERT_NE(door, nullptr);
    Click();
    EXPECT_STREQ(door->MotionName(), "열기") << player->Cursor();
}

} // namespace
} // namespace dusk::test
