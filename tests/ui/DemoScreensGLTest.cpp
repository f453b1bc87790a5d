// The demo's diary on the GL device under Xvfb: a page picked up in the school shows its text on
// the painted paper where the diary's font draws it.
#include "tests/ui/DemoScreensFixture.h"
#include "tests/ui/ScreensGL.h"

namespace dusk::test {
namespace {

using DemoScreensGLTest = OnGL<DemoScreensTest>;

TEST_F(DemoScreensGLTest, APagePickedUpInTheSchoolShowsItsTextOnThePaper) {
    ClickProp("다이어리책");
    ClickProp("쪽지1");
    Press(kKeyDaily);
    CursorHome();
    ASSERT_NE(Diary(), nullptr);
    ASSERT_TRUE(Diary()->IsOpen());
    ClickAt(150, 104 + 10);
    ASSERT_NE(Diary()->Selected(), nullptr);
    EXPECT_EQ(Diary()->LineCount(), 6);
    MoveTo(200, 440);
    Run(30);
    const std::vector<uint8_t> shown = Picture();
    Keep("demo_diary_gl.png");
    // Six lines start one row down. Where the font alone darkens white paper the demo's paper is
    // dark too, and where it leaves the paper the demo's is light.
    const std::vector<uint8_t> alone = FontAlone(320 + 36, 240 - 60 + 18, "오늘 밤 순찰은 열 시 ");
    int32_t ink = 0, agree = 0;
    for (int32_t y = 240 - 60 + 18; y < 240 - 60 + 18 + 16; ++y)
        for (int32_t x = 320 + 36; x < 320 + 36 + 132; ++x) {
            const size_t i = size_t(y) * W + x;
            const bool dark = alone[i] < 100;
            ink += dark;
            agree += dark == (shown[i] < 110);
        }
    EXPECT_GT(ink, 60);
    EXPECT_GE(agree, 16 * 132 * 97 / 100);
}

} // namespace
} // namespace dusk::test
