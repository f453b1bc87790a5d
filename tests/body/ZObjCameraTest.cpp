/*
 * Checks that the camera takes its view from the player's eye, shakes after a hit and copes with
 * losing its target. CameraWorld puts a player and a camera into the demo level, and a message to
 * either of them starts the following. After some updates the camera's last frame is compared with
 * the player's eye frame, number by number.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "characters/ZObjPlayer.h"
#include "objects/ZObjCamera.h"
#include "tests/body/BodyFixture.h"

namespace dusk::test {
namespace {

struct CameraWorld : BodyWorld {
    CameraWorld() : BodyWorld("data/map/school.bsp") {
        player = Add(new ZObjPlayer, "유저");
        const float start[3] = {48.0f, 8.1f, 40.0f};
        player->SetBodyPosition(start);
        ZObjCamera prototype;
        camera = Add(static_cast<ZObjCamera*>(prototype.Create("")), "카메라");
    }
    ZObjPlayer* player;
    ZObjCamera* camera;
};

// Returns the largest difference between two frames of twelve numbers, so one wrong axis or
// coordinate is enough to fail a comparison.
float Gap(const float* a, const float* b) {
    float m = 0;
    for (int i = 0; i < 12; ++i)
        m = std::fmax(m, std::fabs(a[i] - b[i]));
    return m;
}

TEST(Camera, FollowsThePlayersHeadAndShakesWhenHit) {
    CameraWorld w;
    // Here the player is told to capture the camera. The next test sends the message to the camera
    // with the player's name instead, and both ways end in following.
    w.player->Message("캡춰", "카메라 머리");
    EXPECT_EQ(w.camera->Followed(), w.player);
    EXPECT_EQ(w.camera->AttachPoint(), 2);
    w.Run(2);
    float eye[12];
    w.player->GetEyeFrame(eye);
    EXPECT_LT(Gap(w.camera->LastFrame(), eye), 1e-4f);
    w.camera->Message("공격", "");
    // Twelve updates after the hit the view must be off the eye, and sixty later it must be
    // exactly back, so the shake may leave no lasting offset.
    w.Run(12);
    w.player->GetEyeFrame(eye);
    EXPECT_GT(Gap(w.camera->LastFrame(), eye), 0.1f);
    w.Run(60);
    w.player->GetEyeFrame(eye);
    EXPECT_LT(Gap(w.camera->LastFrame(), eye), 1e-4f);
    char buffer[128];
    ZSaveText out(buffer, sizeof buffer);
    w.camera->Save(out, "카메라");
    EXPECT_STREQ(out.Text(), "Create ZObjCamera \"\" as 카메라\n");
}

TEST(Camera, ANameNotInTheWorldStopsFollowingAndADeletedTargetRunsOn) {
    CameraWorld w;
    w.camera->Message("캡춰", "유저 머리");
    EXPECT_EQ(w.camera->Followed(), w.player);
    w.camera->Message("attached", "999999 머리"); // unknown id: unchanged
    EXPECT_EQ(w.camera->Followed(), w.player);
    w.world.DeleteObject(w.player, false);
    w.Run(3);
    EXPECT_EQ(w.camera->Followed(), nullptr);
    w.camera->Message("캡춰", "아무도없음 머리");
    EXPECT_EQ(w.camera->Followed(), nullptr);
    w.Run(2);
}

} // namespace
} // namespace dusk::test
