// The demo's characters in the game scene the start script builds: the guard on its round with
// its flashlight, the student who speaks its line.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/ZGameScene.h"
#include "characters/ZObjGuard.h"
#include "characters/ZObjNPC.h"
#include "tests/support/TestSupport.h"

namespace dusk::test {
namespace {

TEST(DemoCharacters, TheGuardWalksItsRoundAndTheStudentSpeaks) {
    ZGameSceneSettings newGame;
    newGame.newGame = true; // past the film and the title
    auto scene = std::make_unique<ZGameScene>(nullptr, newGame);
    for (int i = 0; i < 3; ++i)
        scene->Update(1.0f / 60.0f);
    auto* guard = dynamic_cast<ZObjGuard*>(scene->FindObject("수위"));
    auto* student = dynamic_cast<ZObjNPC*>(scene->FindObject("학생"));
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(student, nullptr);
    ASSERT_NE(guard->Model(), nullptr);
    ASSERT_NE(student->Model(), nullptr);
    EXPECT_FALSE(guard->Chart().Empty()) << "its round is read from the chart file";
    EXPECT_EQ(guard->Tuning().chaseTime, 10.0f);
    EXPECT_STREQ(guard->CaptureAt(0).name, "수위후라시") << "the flashlight hangs in its hand";
    const float start[3] = {guard->PhysicalPosition()[0], guard->PhysicalPosition()[1],
                            guard->PhysicalPosition()[2]};
    bool spoke = false;
    float farthest = 0.0f;
    for (int i = 0; i < 60 * 12; ++i) {
        scene->Update(1.0f / 60.0f);
        spoke = spoke || student->Speaking();
        const float* p = guard->PhysicalPosition();
        farthest = std::max(farthest, std::hypot(p[0] - start[0], p[2] - start[2]));
    }
    EXPECT_GT(farthest, 100.0f) << "the guard walks its round";
    EXPECT_TRUE(spoke) << "the student speaks its line";
    // The line's face, its mouth closed once the line is over (the eyes may be blinking).
    EXPECT_EQ(std::string(student->FaceName()).rfind("보통", 0), 0u) << student->FaceName();
    EXPECT_FALSE(student->MouthOpen());
}

} // namespace
} // namespace dusk::test
