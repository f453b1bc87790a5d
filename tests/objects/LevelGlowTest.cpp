// The level's glows (the light flares of its map) drawn on request: the number that comes with
// the request is not trusted as a renderer, the scene's own view draws them.
#include <gtest/gtest.h>

#include <algorithm>

#include "map/ZWorldMap.h"
#include "plugin/software/ZSoftwareDevice.h"
#include "tests/objects/EffectScene.h"

namespace dusk::test {
namespace {

TEST(LevelGlow, DrawnOnRequestWithTheScenesOwnView) {
    ZSoftwareDevice device(640, 480);
    EffectScene s(&device);
    ASSERT_NE(s.level, nullptr);
    // Down the corridor, under its night lights.
    const float eye[3] = {48, 32, 40}, ahead[3] = {1, 0, 0};
    s.Look(eye, ahead);
    for (int i = 0; i < 90; ++i) {
        s.world.Frame(1.0f / 60.0f, 0);
        s.DrawFrame();
    }
    float fade = 0.0f;
    for (size_t l = 0; l < s.level->Map()->Lights().size(); ++l)
        fade = std::max(fade, s.level->Map()->FlareFade(int32_t(l)));
    ASSERT_GT(fade, 0.0f) << "a light of the corridor is in view";
    for (const char* number : {"0", "123456789", "-1", "", "not a number"}) {
        SCOPED_TRACE(number);
        s.world.Frame(1.0f / 60.0f, 0);
        const uint64_t before = device.PixelsDrawn();
        s.view->BeginFrame(0);
        s.level->Message("글로우그리기", number);
        s.view->EndFrame();
        EXPECT_GT(device.PixelsDrawn(), before) << "the flares were drawn";
    }
    // Without a scene view the request draws nothing, and nothing breaks.
    s.world.SetSceneView(nullptr);
    const uint64_t before = device.PixelsDrawn();
    s.view->BeginFrame(0);
    s.level->Message("글로우그리기", "42");
    s.view->EndFrame();
    EXPECT_EQ(device.PixelsDrawn(), before);
}

TEST(LevelGlow, TheGlowCheckDecidesWhichFlaresShow) {
    ZSoftwareDevice device(640, 480);
    EffectScene s(&device);
    ASSERT_NE(s.level, nullptr);
    const float eye[3] = {48, 32, 40}, ahead[3] = {1, 0, 0};
    s.Look(eye, ahead);
    auto strongest = [&] {
        float fade = 0.0f;
        for (size_t l = 0; l < s.level->Map()->Lights().size(); ++l)
            fade = std::max(fade, s.level->Map()->FlareFade(int32_t(l)));
        return fade;
    };
    auto run = [&](int updates) {
        for (int i = 0; i < updates; ++i) {
            s.world.Frame(1.0f / 60.0f, 0);
            s.DrawFrame();
        }
    };
    // Without the check no light is found unhidden: no flare fades in.
    s.level->Message("글로우검사", "끄기");
    run(90);
    EXPECT_EQ(strongest(), 0.0f);
    // With it, the next check (within 0.8 s) finds the corridor's lights.
    s.level->Message("글로우검사", "켜기");
    run(60);
    EXPECT_GT(strongest(), 0.9f);
}

} // namespace
} // namespace dusk::test
