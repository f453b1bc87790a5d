// The diary, the phone and the board of labyrinth pieces in a game scene: opened by their hot
// keys through the switchboard, driven by mouse moves and clicks at their rectangles, drawn by
// the software rasteriser, saved and loaded.
#include <algorithm>
#include <cstdio>

#include "tests/software/SoftwareTestUtil.h"
#include "tests/ui/ScreensFixture.h"
#include "ui/ZGlyphFont.h"
#include "ui/ZImage.h"
#include "ui/ZLayout.h"
#include "ui/ZObjDaily.h"
#include "ui/ZObjHandphone.h"
#include "ui/ZObjPuzzle.h"

namespace dusk::test {
namespace {

// Pictures hold one grey byte per pixel, row by row, so pixel (x, y) is at y * W + x.
constexpr int32_t W = 640, H = 480;

// Saved beside the programs for looking at (the test's own folder is gone afterwards).
void SavePicture(const std::string& name, const std::vector<uint8_t>& grey) {
    ZPixelLayout layout;
    std::vector<uint16_t> pixels(grey.size());
    // The PNG writer gets 16-bit pixels, so the grey value goes into red, green and blue alike.
    for (size_t i = 0; i < grey.size(); ++i)
        pixels[i] = layout.FromRgb(grey[i], grey[i], grey[i]);
    softtest::SavePng(BinDir() + "/" + name, pixels.data(), W, H, layout);
}

using DiaryTest = ScreensTest;

TEST_F(DiaryTest, APagePickedUpIsListedAndItsTextShownWhereTheFontDrawsIt) {
    PickUp("다이어리");
    PickUp("창고 열쇠");
    PickUp("없는 쪽"); // not in the diary's table: carried as an item, not a page
    ASSERT_NE(Diary(), nullptr);
    EXPECT_EQ(player->DiaryPages(), std::vector<std::string>{"창고 열쇠"});
    OpenDiary();
    ASSERT_TRUE(Diary()->IsOpen());
    EXPECT_EQ(ZTheActionMap().TopOwner(), Diary());
    EXPECT_EQ(Diary()->TabPages(0), 1);
    // Rows are counted from 1 here: RowY(1) is the first page listed.
    ClickAt(150, RowY(1));
    ASSERT_NE(Diary()->Selected(), nullptr);
    EXPECT_STREQ(Diary()->Selected()->title, "창고 열쇠");
    EXPECT_EQ(Diary()->LineCount(), 7);
    MoveTo(150, 420); // the cursor away from the text
    Run(30);          // every fade full
    const std::vector<uint8_t> shown = Picture();
    SavePicture("diary_memo.png", shown);
    // The software rasteriser has no form of the text's darkening blend: the paper is bare
    // where the GL device shows the text, and the paper, tabs and close button are exact.
    const std::vector<uint8_t> bare = FontAlone(0, 0, "");
    // The rectangles cover x 80 to 310, y 86 to 240 and x 330 to 560, y 86 to 414. They begin
    // below the tabs and the close button at y 70, which are checked by single pixels.
    for (const ZRectF& r : {ZRectF{80, 86, 230, 154}, ZRectF{330, 86, 230, 328}}) {
        const Compared c =
            Compare(shown, bare, int32_t(r.x), int32_t(r.y), int32_t(r.width), int32_t(r.height));
        EXPECT_EQ(c.different, 0) << r.x << "," << r.y;
    }
    EXPECT_EQ(shown[size_t(70) * W + 100], 255) << "the memo tab";
    EXPECT_EQ(shown[size_t(70) * W + 530], 255) << "the close button";
    EXPECT_EQ(shown[size_t(20) * W + 320], 0) << "outside the panel";
}

TEST_F(DiaryTest, TabsPhotographsAndTheCloseButton) {
    PickUp("다이어리");
    PickUp("복도 사진");
    PickUp("잃어버린 사진");
    OpenDiary();
    // Both titles count as pages, though one has no picture to load: that shows when the page is
    // chosen, not when it is picked up.
    EXPECT_EQ(Diary()->TabPages(2), 2);
    ClickAt(200 + 28, 70); // the photo tab
    EXPECT_EQ(Diary()->Tab(), 2);
    ClickAt(150, RowY(1));
    ASSERT_NE(Diary()->Selected(), nullptr);
    EXPECT_TRUE(Diary()->PhotoLoaded());
    MoveTo(150, 420);
    Run(30);
    const std::vector<uint8_t> photo = Picture();
    SavePicture("diary_photo.png", photo);
    // The photograph fills 135 x 150 pixels from (cx + 36, cy - 20): not the bare paper there.
    int32_t shown = 0;
    // Starting 2 pixels inside the frame, steps of 8 give 19 rows (y 222 to 366) of 17 samples (x
    // 358 to 486), 323 in all. More than 200 must be darker than 250, which leaves room for bright
    // spots in the photograph.
    for (int32_t y = 240 - 20 + 2; y < 240 + 130 - 2; y += 8)
        for (int32_t x = 320 + 36 + 2; x < 320 + 171 - 2; x += 8)
            shown += photo[size_t(y) * W + x] < 250;
    EXPECT_GT(shown, 200);
    // A photograph that does not exist leaves the frame empty.
    ClickAt(150, RowY(2));
    EXPECT_STREQ(Diary()->Selected()->title, "잃어버린 사진");
    EXPECT_FALSE(Diary()->PhotoLoaded());
    MoveTo(150, 420);
    Run(30);
    const std::vector<uint8_t> empty = Picture();
    SavePicture("diary_photo_missing.png", empty);
    const std::vector<uint8_t> bare = FontAlone(0, 0, "");
    // Pixel (420, 300) lies well inside the photograph, so a difference there shows that the dark
    // samples do not come from the paper itself.
    EXPECT_NE(photo[size_t(240 + 60) * W + 320 + 100], bare[size_t(240 + 60) * W + 320 + 100]);
    // The close button asks the switchboard, which closes the diary.
    ClickAt(530, 70);
    EXPECT_FALSE(Diary()->IsOpen());
    // Back at the starting depth, the diary has left no input owner behind.
    EXPECT_EQ(ZTheActionMap().Depth(), baseDepth);
}

TEST_F(DiaryTest, ThirteenPagesTurnToASecondListPageAndTwentyFiveLinesToThreeTextPages) {
    // A title counts as a page when the diary's table has it, so the scene with the long table is
    // started before anything is picked up.
    Start(ManyPages());
    PickUp("다이어리");
    for (int i = 1; i <= 13; ++i)
        PickUp(("쪽지 " + std::to_string(i)).c_str());
    PickUp("긴 문서");
    OpenDiary();
    EXPECT_EQ(Diary()->TabPages(0), 13);
    // Moving without a click is enough to set the hover state; the click after it turns the page.
    MoveTo(110, 390);
    EXPECT_EQ(Diary()->HoverState(), ZObjDaily::HoverListPage);
    ClickAt(110, 390);
    EXPECT_EQ(Diary()->ListPage(), 1);
    // A list page has twelve rows, so the first row of the second one is page 13.
    ClickAt(150, RowY(1));
    EXPECT_STREQ(Diary()->Selected()->title, "쪽지 13");
    ClickAt(110, 390);
    EXPECT_EQ(Diary()->ListPage(), 0) << "the arrow wraps to the first list page";
    ClickAt(140 + 28, 70); // the document tab
    ClickAt(150, RowY(1));
    EXPECT_EQ(Diary()->LineCount(), 25);
    // Ten lines fit on a text page, so 25 lines make three: the arrow goes from page 0 to 1, to 2
    // and back to 0.
    for (int expected : {1, 2, 0}) {
        ClickAt(510, 390);
        EXPECT_EQ(Diary()->TextPage(), expected);
    }
    MoveTo(150, 420);
    Run(30);
    const std::vector<uint8_t> shown = Picture();
    SavePicture("diary_document.png", shown);
}

TEST_F(DiaryTest, HotKeysSwitchScreensAndClosersPopOnlyWhenOnTop) {
    for (const char* name : {"다이어리", "핸드폰", "콜렉트"})
        PickUp(name);
    ZActionMap& map = ZTheActionMap();
    OpenDiary();
    ASSERT_TRUE(Diary()->IsOpen());
    Press(kKeyPhone); // the diary's hot-key switch goes through the switchboard
    auto* phone = dynamic_cast<ZObjHandphone*>(scene->FindObject("핸드폰"));
    ASSERT_NE(phone, nullptr);
    EXPECT_FALSE(Diary()->IsOpen());
    EXPECT_TRUE(phone->IsOpen());
    EXPECT_EQ(map.TopOwner(), phone);
    // One above the base and not two: the diary has left the stack of input owners by the time the
    // phone is on it.
    EXPECT_EQ(map.Depth(), baseDepth + 1);
    Press(kKeyPhone);
    EXPECT_FALSE(phone->IsOpen());
    EXPECT_EQ(map.Depth(), baseDepth);
    // A screen opened above: closing the one below leaves it on top.
    for (const char* name : {"다이어리", "핸드폰", "콜렉트"}) {
        ZObjBase* screen = scene->FindObject(name);
        ASSERT_NE(screen, nullptr) << name;
        screen->Message("켜기", "");
        ASSERT_EQ(map.TopOwner(), screen) << name;
        // Stands for any screen opened later. The map keeps its address, so it has to be popped
        // before this loop turn ends and the object is gone.
        Switchboard above;
        map.PushInputOwner(&above);
        screen->Message("끄기", "");
        EXPECT_EQ(map.TopOwner(), &above) << name;
        // The two owners above the base are the screen and the one over it. A closer that popped
        // without looking at the top would have removed the wrong one.
        EXPECT_EQ(map.Depth(), baseDepth + 2) << name;
        map.PopInputOwner();
        EXPECT_EQ(map.TopOwner(), screen) << name;
        // The screen is on top again, so the same message now takes it off the stack.
        screen->Message("끄기", "");
        EXPECT_EQ(map.Depth(), baseDepth) << name;
    }
}

TEST_F(DiaryTest, PiecesFoundShowOnTheBoardDiagonal) {
    PickUp("콜렉트");
    // Pieces 0, 4 and 8 lie on the diagonal of the 3 x 3 board. 9 and -1 are outside it and must
    // light no cell.
    for (const char* piece : {"미궁조각0", "미궁조각4", "미궁조각8", "미궁조각9", "미궁조각-1"})
        PickUp(piece);
    Press(kKeyMap);
    CursorHome();
    auto* puzzle = dynamic_cast<ZObjPuzzle*>(scene->FindObject("콜렉트"));
    ASSERT_NE(puzzle, nullptr);
    ASSERT_TRUE(puzzle->IsOpen());
    // The board spans x 128 to 512 and y 48 to 432, so here the cursor covers none of the tested
    // pixels.
    MoveTo(600, 460);
    Run(30);
    const std::vector<uint8_t> board = Picture();
    SavePicture("puzzle.png", board);
    for (int l = 0; l < 9; ++l) {
        // The middle of cell l: cells are 128 pixels wide and start at (128, 48). Piece 4 is in
        // column 1, row 1, so its middle is (320, 240). The test l % 4 == 0 picks the diagonal.
        const int32_t x = 128 + 64 + 128 * (l % 3), y = 48 + 64 + 128 * (l / 3);
        EXPECT_EQ(board[size_t(y) * W + x] > 200, l % 4 == 0) << "piece " << l;
    }
    // The grid lines in grey, on a pixel beside the exact coordinate.
    auto near = [&](int32_t x, int32_t y) {
        // Takes the brightest of the pixel and its four neighbours, so a line drawn one pixel off
        // still counts.
        uint8_t most = 0;
        for (int32_t d = -1; d <= 1; ++d)
            most = std::max({most, board[size_t(y + d) * W + x], board[size_t(y) * W + x + d]});
        return most;
    };
    EXPECT_GT(near(128, 240), 100);
    EXPECT_GT(near(340, 48 + 128), 100);
    // A point inside the cell of piece 3, which was not picked up, and away from the grid lines:
    // nothing may be drawn there.
    EXPECT_EQ(near(200, 240), 0);
    ClickAt(510, 30);
    EXPECT_FALSE(puzzle->IsOpen());
    EXPECT_EQ(ZTheActionMap().Depth(), baseDepth);
}

class PhoneTest : public ScreensTest {
  protected:
    // Looked up afresh on each call, so it gives null before the phone is picked up and the new
    // object after a reload.
    ZObjHandphone* Phone() { return dynamic_cast<ZObjHandphone*>(scene->FindObject("핸드폰")); }
};

TEST_F(PhoneTest, TitlesAreCutOnCharacterBoundariesWithDots) {
    scene->SendMessage("유저", "획득", "핸드폰");
    ASSERT_NE(Phone(), nullptr);
    struct Case {
        const char* text;
        const char* title;
    };
    // A title keeps at most 8 bytes of the text, and dots follow if something was cut. A Hangul
    // character takes two bytes: four of them fit exactly, but after an A the fourth would end at
    // byte 9, so three are kept, 7 bytes in all.
    const Case cases[] = {
        {"ABCDEFGHIJ", "ABCDEFGH..."},
        {"ABCDEFGH", "ABCDEFGH"},
        {"가나다라마바", "가나다라..."},
        {"A가나다라마", "A가나다..."},
        {"", ""},
    };
    for (const Case& c : cases) {
        scene->SendMessage("핸드폰", "SendMail", c.text);
        // The newest message is at index 0, so this reads the one just sent.
        EXPECT_STREQ(Phone()->At(0).title, c.title) << c.text;
        EXPECT_LE(std::strlen(Phone()->At(0).title), 15u);
    }
    // Lines of at least 13 bytes, a leading space skipped.
    scene->SendMessage("핸드폰", "SendMail", " 오늘 밤 열 시에 교실 B 로 와");
    const std::vector<std::string> lines = Phone()->At(0).lines;
    ASSERT_EQ(lines.size(), 3u);
    // 13 bytes: five characters of two bytes and three spaces. The second line also comes to 13,
    // and the last takes what is left.
    EXPECT_EQ(lines[0], "오늘 밤 열 시");
    EXPECT_EQ(lines[1], "에 교실 B 로 ");
    EXPECT_EQ(lines[2], "와");
    // Any bytes, any length: kept within bounds, control bytes as spaces.
    std::string noise(5000, '\x01');
    // The first half of a two-byte character at the very end, with no second byte to read.
    noise += "\xB0";
    scene->SendMessage("핸드폰", "SendMail", noise.c_str());
    EXPECT_LE(Phone()->At(0).text.size(), ZObjHandphone::TextLimit);
    EXPECT_EQ(Phone()->At(0).text.find('\x01'), std::string::npos);
}

TEST_F(PhoneTest, DatesAndTheFiftyFirstMessageDropsTheOldest) {
    struct Case {
        int32_t seconds;
        const char* date;
    };
    // The clock counts seconds from 03/13 00:00. Hours past noon are written less 12 with a P, so
    // 47100 seconds is 01:05P, and 86400 more seconds move the date on by a day. Midnight is 00,
    // not 12.
    const Case cases[] = {
        {0, " 03/13 00:00A"},
        {13 * 3600 + 5 * 60, " 03/13 01:05P"},
        {86400 + 23 * 3600 + 59 * 60, " 03/14 11:59P"},
    };
    for (const Case& c : cases) {
        char date[24];
        ZPhoneDate(date, c.seconds);
        EXPECT_STREQ(date, c.date) << c.seconds;
    }
    scene->SendMessage("유저", "획득", "핸드폰");
    for (int i = 1; i <= 51; ++i)
        scene->SendMessage("핸드폰", "SendMail", ("메시지 " + std::to_string(i)).c_str());
    ASSERT_EQ(Phone()->Count(), ZObjHandphone::MaxMessages);
    EXPECT_EQ(Phone()->At(0).text, "메시지 51");
    // Message 51 is at index 0 and older ones follow, so index i holds message 51 - i. The last,
    // 49, holds message 2, and message 1 is gone.
    EXPECT_EQ(Phone()->At(49).text, "메시지 2");
}

TEST_F(PhoneTest, AMessageSentByTheScriptIsListedShownAndDeletedByADoubleClick) {
    // The script counts its Process calls: the phone is handed over at the 30th and the message
    // sent at the 60th, so the phone exists before its mail arrives.
    Start("",
          "$n = 0;\nScriptMain() { }\n"
          "Process() {\n"
          "  $n = $n + 1;\n"
          "  if ($n == 30) { SendMessage(\"유저\", \"획득\", \"핸드폰\"); }\n"
          "  if ($n == 60) { SendMessage(\"핸드폰\", \"SendMail\", \"창고 앞에서 기다릴게\"); }\n"
          "}\n");
    ASSERT_TRUE(WaitUntil(
        [&] {
            Run(1);
            // Phone() is null until the script has handed the phone over, so it is tested before
            // Count is asked.
            return Phone() && Phone()->Count() == 1;
        },
        20.0));
    const int32_t arrival = Phone()->At(0).arrival;
    // The arrival is stored in whole seconds of the game clock, hence the tolerance of one second.
    EXPECT_NEAR(float(arrival), ZTheGame().gameClock, 1.0f);
    EXPECT_GE(Phone()->LastArrival(), 0.0f);
    Press(kKeyPhone);
    CursorHome();
    ASSERT_TRUE(Phone()->IsOpen());
    ClickAt(300, 120 + 9);
    EXPECT_EQ(Phone()->SelectedMail(), 0);
    // No Run here, unlike in the other tests: the click above is also the first half of the double
    // click at the end, and waiting would part the two.
    MoveTo(600, 460);
    const std::vector<uint8_t> shown = Picture();
    SavePicture("phone.png", shown);
    ZGlyphFont font(renderer.get());
    ASSERT_TRUE(font.Load("data/misc/돋음12.fnt"));
    font.drawFlags = 0x20B00000;
    font.layout = 0x292;
    // A fresh frame with nothing but the two expected texts, drawn by the same rasteriser at the
    // places where the phone puts them.
    view->BeginFrame(0);
    font.DrawText(view.get(), 250, 120, ">창고 앞...");
    // The message starts below five list rows of 18 pixels, at y 214. Its first line stops after
    // 14 bytes, because the 12 before the last character are short of the 13 a line needs.
    font.DrawText(view.get(), 250, 120 + 18 * 5 + 4, "창고 앞에서 기");
    const std::vector<uint8_t> expected = Grey();
    Compared c = Compare(shown, expected, 250, 120, 140, 16);
    EXPECT_GT(c.lit, 40);
    EXPECT_EQ(c.different, 0) << "the list row";
    c = Compare(shown, expected, 250, 120 + 18 * 5 + 4, 140, 16);
    EXPECT_GT(c.lit, 40);
    EXPECT_EQ(c.different, 0) << "the first line of the chosen message";
    // Two clicks in quick succession delete it.
    ClickAt(300, 120 + 9);
    EXPECT_EQ(Phone()->Count(), 0);
}

TEST_F(PhoneTest, SaveLoadSaveKeepsScreensPagesPiecesAndMessages) {
    for (const char* name : {"다이어리", "핸드폰", "콜렉트", "창고 열쇠", "교무 일지", "미궁조각3"})
        scene->SendMessage("유저", "획득", name);
    scene->SendMessage("핸드폰", "SendMail", "첫 \"메시지\"");
    // Lets the clock move on between the messages, so that mixed up arrival times would show after
    // loading.
    Run(120);
    scene->SendMessage("핸드폰", "SendMail", "둘째 메시지");
    const int32_t second = Phone()->At(0).arrival;
    const std::string first = SavedText();
    EXPECT_NE(first.find("획득 다이어리"), std::string::npos) << first;
    // The saved text repeats the pick-ups as requests; the diary's has to come ahead of its
    // page's.
    EXPECT_LT(first.find("획득 다이어리"), first.find("획득 창고 열쇠"));
    Reload();
    EXPECT_EQ(SavedText(), first);
    // Loading makes new objects, so the player is looked up again before it is used.
    player = dynamic_cast<ZObjPlayer*>(scene->FindObject("유저"));
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->DiaryPages(), (std::vector<std::string>{"창고 열쇠", "교무 일지"}));
    EXPECT_EQ(player->GetPieceFlag(3), 1);
    ASSERT_NE(Phone(), nullptr);
    ASSERT_EQ(Phone()->Count(), 2);
    EXPECT_EQ(Phone()->At(0).text, "둘째 메시지");
    EXPECT_EQ(Phone()->At(0).arrival, second);
    // The double quotes have become single ones, so they cannot end a quoted text in the save
    // early.
    EXPECT_EQ(Phone()->At(1).text, "첫 '메시지'");
    EXPECT_NE(scene->FindObject("다이어리"), nullptr);
    EXPECT_NE(scene->FindObject("콜렉트"), nullptr);
    // Picking up again does not make a second one.
    scene->SendMessage("유저", "획득", "핸드폰");
    EXPECT_EQ(SavedText(), first);
}

TEST_F(PhoneTest, TheScreensAreInTheClassTable) {
    // The classes are looked up by name at run time, so one left out of the table shows here and
    // not when compiling.
    for (const char* name : {"ZObjDaily", "ZObjHandphone", "ZObjPuzzle"})
        EXPECT_NE(scene->FindClass(name), nullptr) << name;
}

} // namespace
} // namespace dusk::test
