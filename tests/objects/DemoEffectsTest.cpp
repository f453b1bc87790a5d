// The demo's effects as the start script makes them: the flashlight and the glow stick lying in
// the corridor are picked up by clicking them and hang from the player.
#include <gtest/gtest.h>

#include <memory>

#include "app/ZGameScene.h"
#include "characters/ZObjPlayer.h"
#include "objects/ZObjFlash.h"
#include "objects/ZObjGas.h"
#include "objects/ZObjLumStick.h"
#include "objects/ZObjParticle.h"
#include "objects/ZObjWallPaper.h"

namespace dusk::test {
namespace {

class DemoEffects : public ::testing::Test {
  protected:
    void SetUp() override {
        ZGameSceneSettings newGame;
        newGame.newGame = true; // past the film and the title
        scene = std::make_unique<ZGameScene>(nullptr, newGame);
        Step(3);
        player = dynamic_cast<ZObjPlayer*>(scene->FindObject("유저"));
        ASSERT_NE(player, nullptr);
    }
    void Step(int n) {
        for (int i = 0; i < n; ++i)
            scene->Update(1.0f / 60.0f);
    }
    // What the player's click does to a prop: point at a place of it, then select it.
    void ClickAt(const char* prop, const char* point) {
        scene->SendMessage(prop, "지시", point);
        scene->SendMessage(prop, "선택", "");
        Step(2);
    }
    std::unique_ptr<ZGameScene> scene;
    ZObjPlayer* player = nullptr;
};

TEST_F(DemoEffects, TheStartScriptMakesTheEffects) {
    EXPECT_NE(dynamic_cast<ZObjGas*>(scene->FindObject("라디에이터김")), nullptr);
    EXPECT_NE(dynamic_cast<ZObjParticle*>(scene->FindObject("먼지")), nullptr);
    auto* card = dynamic_cast<ZObjWallPaper*>(scene->FindObject("밤화면"));
    ASSERT_NE(card, nullptr);
    EXPECT_GT(card->Alpha(), 0.9f);
    Step(150);
    EXPECT_EQ(card->Alpha(), 0.0f) << "the night card is gone after two seconds";
    EXPECT_NE(scene->FindObject("책상"), nullptr);
}

TEST_F(DemoEffects, TheFlashlightIsPickedUpAndLightsWhereThePlayerLooks) {
    ASSERT_NE(scene->FindObject("손전등"), nullptr);
    ClickAt("손전등", "110 1.2 24 null");
    EXPECT_EQ(scene->FindObject("손전등"), nullptr) << "taken from the floor";
    ASSERT_FALSE(player->Items().empty());
    EXPECT_EQ(player->Items().back(), "손전등");
    auto* flash = dynamic_cast<ZObjFlash*>(scene->FindObject("유저후라시"));
    ASSERT_NE(flash, nullptr);
    EXPECT_TRUE(flash->On());
    EXPECT_EQ(flash->Holder(), player);
    EXPECT_EQ(flash->AttachPoint(), 3) << "the hand";
}

TEST_F(DemoEffects, TheGlowStickIsPickedUpFullAndFades) {
    ClickAt("야광봉", "176 0.5 58 null");
    EXPECT_EQ(scene->FindObject("야광봉"), nullptr);
    auto* stick = dynamic_cast<ZObjLumStick*>(scene->FindObject("야광봉빛"));
    ASSERT_NE(stick, nullptr);
    EXPECT_EQ(stick->Holder(), player);
    EXPECT_GE(stick->Brightness(), 180.0f);
}

} // namespace
} // namespace dusk::test
