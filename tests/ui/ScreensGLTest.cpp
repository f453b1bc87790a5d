// The diary's and the phone's texts through the GL video device under Xvfb, compared with the
// same font drawing the expected text alone on the same device (within a small tolerance).
#include "tests/ui/ScreensGL.h"
#include "ui/ZObjHandphone.h"

namespace dusk::test {
namespace {

constexpr int32_t kTolerance = 8;

using ScreensGLTest = OnGL<ScreensTest>;

TEST_F(ScreensGLTest, TheChosenPageAndItsRowAreDrawnAsTheFontDrawsThem) {
    PickUp("다이어리");
    PickUp("창고 열쇠");
    OpenDiary();
    ClickAt(150, RowY(1));
    ASSERT_NE(Diary()->Selected(), nullptr);
    MoveTo(150, 420);
    Run(30);
    const std::vector<uint8_t> shown = Picture();
    Keep("diary_gl_memo.png");
    // Seven lines start (10 - 7) / 2 - 1 = 0 rows down: dark text on the paper.
    const std::vector<uint8_t> first = FontAlone(320 + 36, 240 - 60, "창고 열쇠는 경비실 서");
    Compared c = Compare(shown, first, 320 + 36, 240 - 60, 140, 16, kTolerance, 255);
    EXPECT_GT(c.lit, 40);
    EXPECT_EQ(c.different, 0);
    // Not hovered: half grey.
    const std::vector<uint8_t> row = FontAlone(90, 120 + 4, "> 창고 열쇠", 0xFF808080);
    c = Compare(shown, row, 90, 124, 200, 16, kTolerance, 255);
    EXPECT_GT(c.lit, 20);
    EXPECT_EQ(c.different, 0) << "the chosen row";
}

TEST_F(ScreensGLTest, AFourLineMemoStartsTwoRowsDownAndLongTextsShowTheirPage) {
    Start(ManyPages());
    PickUp("다이어리");
    PickUp("네 줄");
    PickUp("긴 문서");
    OpenDiary();
    ClickAt(150, RowY(1));
    EXPECT_EQ(Diary()->LineCount(), 4);
    MoveTo(150, 420);
    Run(30);
    std::vector<uint8_t> shown = Picture();
    Keep("diary_gl_four_lines.png");
    const std::vector<uint8_t> first = FontAlone(320 + 36, 240 - 60 + 36, "하나");
    Compared c = Compare(shown, first, 320 + 36, 240 - 60 + 36, 30, 16, kTolerance, 255);
    EXPECT_GT(c.lit, 20);
    EXPECT_EQ(c.different, 0);
    ClickAt(140 + 28, 70); // the document tab
    ClickAt(150, RowY(1));
    ASSERT_EQ(Diary()->LineCount(), 25);
    ClickAt(510, 390); // the second text page
    MoveTo(150, 420);
    Run(30);
    shown = Picture();
    Keep("diary_gl_document.png");
    const std::vector<uint8_t> eleventh = FontAlone(320 + 36, 240 - 60, "줄 11");
    c = Compare(shown, eleventh, 320 + 36, 240 - 60, 60, 16, kTolerance, 255);
    EXPECT_GT(c.lit, 20);
    EXPECT_EQ(c.different, 0);
    const std::vector<uint8_t> indicator = FontAlone(320 + 125, 240 + 150, "02/03", 0xFF808080);
    c = Compare(shown, indicator, 320 + 125, 240 + 150, 40, 16, kTolerance, 255);
    EXPECT_GT(c.lit, 20);
    EXPECT_EQ(c.different, 0);
}

} // namespace
} // namespace dusk::test
