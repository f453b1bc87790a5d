/*
 * Fades a ZObjWallPaper in and out with fixed world frames and checks its alpha, rate and shown
 * flags, then its handling of out-of-range values.
 */
#include <gtest/gtest.h>

#include <memory>

#include "objects/ZObjWallPaper.h"
#include "world/ZWorld.h"

namespace dusk::test {
namespace {

TEST(ZObjWallPaper, FadesInAndOutOverTheGivenSecondsAndStops) {
    ZWorld world;
    // The prototype is a temporary that is gone after this statement; only the created object
    // lives on in the world.
    auto* paper = static_cast<ZObjWallPaper*>(ZObjWallPaper().Create("*image none.bmp"));
    world.AddObject(paper, true);
    EXPECT_EQ(paper->Flags() & ZObjWallPaper::kShownFlags, 0);
    paper->Message("켜기", "");
    EXPECT_EQ(paper->Flags() & ZObjWallPaper::kShownFlags, ZObjWallPaper::kShownFlags);
    paper->Message("값지정", "델타 2");
    // 델타 2 means two seconds to full, so 30 frames of 1/60 add 0.25. The last step runs on past
    // full and must stay at 1.
    struct Step {
        int updates;
        float alpha;
    } fadeIn[] = {{30, 0.25f}, {30, 0.5f}, {60, 1.0f}, {60, 1.0f}};
    for (const Step& s : fadeIn) {
        for (int i = 0; i < s.updates; ++i)
            world.Frame(1.0f / 60.0f, 0);
        EXPECT_NEAR(paper->Alpha(), s.alpha, 1e-4f);
    }
    EXPECT_EQ(paper->Rate(), 0.0f) << "the fade stops at full";
    paper->Message("값지정", "델타 -2");
    for (int i = 0; i < 60; ++i)
        world.Frame(1.0f / 60.0f, 0);
    EXPECT_NEAR(paper->Alpha(), 0.5f, 1e-4f);
    // Another 1.5 seconds would take 0.5 down to -0.25; alpha stops at 0 and the rate is cleared.
    for (int i = 0; i < 90; ++i)
        world.Frame(1.0f / 60.0f, 0);
    EXPECT_EQ(paper->Alpha(), 0.0f);
    EXPECT_EQ(paper->Rate(), 0.0f);
    paper->Message("값지정", "알파 0.75");
    EXPECT_FLOAT_EQ(paper->Alpha(), 0.75f);
    paper->Message("값지정", "알파 7");
    EXPECT_FLOAT_EQ(paper->Alpha(), 1.0f);
    paper->Message("값지정", "델타 nan");
    EXPECT_EQ(paper->Rate(), 0.0f);
    paper->Message("끄기", "");
    EXPECT_EQ(paper->Flags() & ZObjWallPaper::kShownFlags, 0);
    // Without a render scene there is no picture to draw.
    EXPECT_EQ(paper->TextureCount(), 0);
    paper->Draw(nullptr);
}

} // namespace
} // namespace dusk::test
