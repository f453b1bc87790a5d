// The demo's diary, phone and labyrinth pieces with the built game data: the shipped tables read
// whole, and in the demo school a page and a piece picked up by clicking their props show in the
// diary and on the board, and the start script's messages arrive on the phone.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/ZCountedLines.h"
#include "foundation/ZFile.h"
#include "tests/software/SoftwareTestUtil.h"
#include "tests/ui/DemoScreensFixture.h"
#include "ui/ZDailyTable.h"
#include "ui/ZIconSet.h"
#include "ui/ZObjHandphone.h"
#include "ui/ZObjPuzzle.h"
#include "ui/ZRectSet.h"
#include "world/ZColorTable.h"

namespace dusk::test {
namespace {

// The number a table file declares first.
int32_t Declared(const std::string& path) {
    ZCountedLines lines;
    if (!lines.Open(path.c_str()))
        return -1;
    lines.ReadCount();
    return lines.LastDeclared();
}

TEST(DemoScreenTables, EveryShippedTableHoldsWhatItsCountSays) {
    const std::string gui = SourceDir() + "/data/misc/gui/";
    ZDailyTable daily;
    ASSERT_EQ(daily.Load((SourceDir() + "/data/misc/daily.txt").c_str()), 0);
    EXPECT_EQ(daily.Count(), Declared(SourceDir() + "/data/misc/daily.txt"));
    EXPECT_EQ(daily.Refused(), 0);
    for (int32_t t = 0; t < ZDailyTable::TabCount; ++t) {
        int32_t inTab = 0;
        for (int32_t i = 0; i < daily.Count(); ++i)
            inTab += daily.At(i).tab == t;
        EXPECT_GT(inTab, 0) << "tab " << t;
    }
    for (const char* name : {"iconDaily.ini", "iconPuzzle.ini", "iconPhone.ini"}) {
        ZColorTable colours;
        ZIconSet icons;
        auto file = ZOpenFile((gui + name).c_str(), kFileReadBlock);
        ASSERT_NE(file, nullptr) << name;
        icons.Read(file.get(), "", colours);
        ZCountedLines lines;
        ASSERT_TRUE(lines.Open((gui + name).c_str()));
        lines.ReadCount();
        EXPECT_EQ(icons.Count(), lines.ReadCount()) << name;
    }
    for (const char* name : {"rectDaily.ini", "rectPuzzle.ini", "rectPhone.ini"}) {
        ZRectSet rects;
        ASSERT_EQ(rects.Load((gui + name).c_str()), 0) << name;
        EXPECT_EQ(rects.Count(), Declared(gui + name)) << name;
    }
}

TEST_F(DemoScreensTest, APagePickedUpInTheSchoolIsInTheDiaryAndAPieceOnTheBoard) {
    ClickProp("다이어리책");
    ASSERT_NE(Diary(), nullptr) << "the diary prop gives the diary";
    ClickProp("쪽지1");
    ClickProp("조각4");
    EXPECT_EQ(player->DiaryPages(), std::vector<std::string>{"경비 아저씨의 메모"});
    EXPECT_EQ(player->GetPieceFlag(4), 1);
    Press(kKeyDaily);
    CursorHome();
    ASSERT_TRUE(Diary()->IsOpen());
    EXPECT_EQ(Diary()->TabPages(0), 1);
    ClickAt(150, 104 + 10); // the first row
    ASSERT_NE(Diary()->Selected(), nullptr);
    EXPECT_STREQ(Diary()->Selected()->title, "경비 아저씨의 메모");
    MoveTo(200, 440);
    Run(30);
    std::vector<uint8_t> shown = Picture();
    SaveShot("demo_diary.png");
    // The paper of the demo's picture is drawn over the page areas.
    EXPECT_GT(shown[size_t(300) * W + 200], 150);
    EXPECT_GT(shown[size_t(300) * W + 450], 150);
    Press(kKeyMap); // from the diary to the board through the switchboard
    CursorHome();
    auto* puzzle = dynamic_cast<ZObjPuzzle*>(scene->FindObject("콜렉트"));
    ASSERT_NE(puzzle, nullptr) << "the start script gives the board";
    ASSERT_TRUE(puzzle->IsOpen());
    EXPECT_FALSE(Diary()->IsOpen());
    MoveTo(600, 460);
    Run(30);
    shown = Picture();
    SaveShot("demo_puzzle.png");
    // Piece 4 fills the middle cell; the corner cells are empty.
    int32_t middle = 0, corner = 0;
    for (int32_t y = 176 + 8; y < 304 - 8; y += 4)
        for (int32_t x = 256 + 8; x < 384 - 8; x += 4) {
            middle += shown[size_t(y) * W + x] > 40;
            corner += shown[size_t(y - 128) * W + x - 128] > 40;
        }
    EXPECT_GT(middle, 100);
    EXPECT_EQ(corner, 0);
    Press(kKeyMap);
    EXPECT_EQ(ZTheActionMap().Depth(), baseDepth);
}

TEST_F(DemoScreensTest, TheStartScriptsMessagesArriveOnThePhone) {
    auto phone = [&] { return dynamic_cast<ZObjHandphone*>(scene->FindObject("핸드폰")); };
    ASSERT_NE(phone(), nullptr) << "the start script gives the phone";
    ASSERT_TRUE(WaitUntil(
        [&] {
            Run(10);
            return phone()->Count() >= 1;
        },
        60.0));
    EXPECT_EQ(phone()->At(0).text, "아직 학교야? 경비 아저씨가 순찰을 돈대. 조심해.");
    EXPECT_STREQ(phone()->At(0).title, "아직 학...");
    Press(kKeyPhone);
    CursorHome();
    ASSERT_TRUE(phone()->IsOpen());
    ClickAt(300, 124 + 9);
    EXPECT_EQ(phone()->SelectedMail(), 0);
    MoveTo(600, 460);
    Picture();
    SaveShot("demo_phone.png");
}

} // namespace
} // namespace dusk::test
