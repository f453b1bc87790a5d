// The title's screens driven through the mouse, keyboard and IME devices, updates and draws run
// back to back: the logos, the ways between the screens, the name fields, the save slots, the
// exit dialog and the key configuration.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ZSaveFile.h"
#include "tests/ui/TitleFixture.h"
#include "world/ZCommands.h"

using namespace dusk::test;

namespace {

TEST_F(TitleTest, LogosForEighteenSecondsThenTheMainMenu) {
    // Nothing for ten seconds, the logos until eighteen; then the main menu's texts.
    Steps(17 * 60 + 50);
    EXPECT_EQ(Title()->DrawnTexts(), "");
    Steps(20);
    EXPECT_NE(Title()->DrawnTexts().find("story_txt_title"), std::string::npos);
    EXPECT_EQ(ZObjTitle::CurrentScreen(), ZObjTitle::MainMenu);
    // A second title of the program starts with the menus.
    scene->DeleteObject(Title(), true);
    RunCommands(scene.get(), "create ZObjTitle \"\" as 메뉴");
    Step();
    EXPECT_NE(Title()->DrawnTexts().find("story_txt_title"), std::string::npos);
}

TEST_F(TitleTest, NewGameSetsTheStatusTheScriptsWaitFor) {
    SkipLogos();
    Walk({{5, ZObjTitle::StoryMode},
          {11, ZObjTitle::Difficulty},
          {17, ZObjTitle::NameEntry},
          {23, ZObjTitle::NewGame}});
    ASSERT_NE(Global("$GameLavel"), nullptr);
    EXPECT_EQ(Global("$GameLavel")->intValue, 1); // normal
    EXPECT_STREQ(Global("$GameStatus")->Text(), "");
    Walk({{37, ZObjTitle::MainMenu}});
    EXPECT_STREQ(Global("$GameStatus")->Text(), "New");
}

TEST_F(TitleTest, EscapeGoesBackOrOpensTheExitDialog) {
    SkipLogos();
    Walk({{5, ZObjTitle::StoryMode}, {11, ZObjTitle::Difficulty}});
    Key(27);
    ASSERT_TRUE(ReachScreen(ZObjTitle::StoryMode));
    Steps(31);
    Key(27);
    ASSERT_TRUE(ReachScreen(ZObjTitle::MainMenu));
    Steps(31);
    EXPECT_FALSE(Title()->ExitDialogOpen());
    Key(27);
    EXPECT_TRUE(Title()->ExitDialogOpen());
    // Under the dialog the screen takes no clicks; "no" closes it.
    ClickItem(5);
    Steps(40);
    EXPECT_EQ(ZObjTitle::CurrentScreen(), ZObjTitle::MainMenu);
    ClickItem(39);
    EXPECT_FALSE(Title()->ExitDialogOpen());
    // "Yes" ends the program (silent here: the exit sound has finished at once).
    ClickItem(4);
    ASSERT_TRUE(Title()->ExitDialogOpen());
    ClickItem(38);
    Steps(3);
    EXPECT_EQ(scene->next, nullptr);
}

TEST_F(TitleTest, InactiveItemsAndClicksDuringAFadeDoNothing) {
    SkipLogos();
    // Multiplayer leads to the LAN screen, whose session list box is inactive: the arrow
    // cursor, and a click stays there.
    Walk({{6, ZObjTitle::LobbyLan}});
    MoveToItem(69);
    EXPECT_EQ(Title()->Hovered(), 69);
    EXPECT_EQ(Title()->CursorKind(), 0);
    Click();
    Steps(40);
    EXPECT_EQ(ZObjTitle::CurrentScreen(), ZObjTitle::LobbyLan);
    ClickItem(67); // "top", at once
    EXPECT_EQ(ZObjTitle::CurrentScreen(), ZObjTitle::MainMenu);
    Steps(31);
    MoveToItem(5);
    EXPECT_EQ(Title()->CursorKind(), 1);
    // Story is chosen; a click on options while it fades out is ignored.
    Click();
    ASSERT_TRUE(Title()->Fading());
    ClickItem(7);
    ASSERT_TRUE(ReachScreen(ZObjTitle::StoryMode));
    Steps(40);
    EXPECT_EQ(ZObjTitle::CurrentScreen(), ZObjTitle::StoryMode);
}

TEST_F(TitleTest, NameFieldsTakeKoreanAndStopAtTwentyOneBytes) {
    SkipLogos();
    Walk({{5, ZObjTitle::StoryMode}, {11, ZObjTitle::Difficulty}, {16, ZObjTitle::NameEntry}});
    EXPECT_EQ(Global("$GameLavel")->intValue, 0); // easy leaves it
    MoveToItem(21);
    EXPECT_EQ(Title()->CursorKind(), 2);
    Click();
    const std::string before = Title()->FamilyName();
    ime.Type("밤");
    Step();
    EXPECT_EQ(Title()->FamilyName(), before + "밤");
    ime.Type("\b");
    Step();
    EXPECT_EQ(Title()->FamilyName(), before);
    // Enter moves to the given name; typing fills it to 21 bytes and no further.
    ime.Type("\r");
    Step();
    for (int i = 0; i < 30; ++i) {
        ime.Type("a");
        Step();
    }
    EXPECT_EQ(std::strlen(Title()->GivenName()), 21u);
}

TEST_F(TitleTest, TheLoadScreenShowsSavedTitlesAndLoadsTheChosenSlot) {
    std::string reason;
    const std::string text = "Message main \"setgametime 42.00\"\n";
    ASSERT_TRUE(
        ZWriteSaveFile(dir.File("save/zsav2.sav").c_str(), text.c_str(), text.size(), reason))
        << reason;
    SkipLogos();
    Walk({{5, ZObjTitle::StoryMode}, {12, ZObjTitle::LoadGame}});
    EXPECT_STREQ(Title()->SlotTitle(2), "unknown");
    EXPECT_STREQ(Title()->SlotTitle(0), "");
    // An empty slot cannot be chosen.
    MoveToItem(89);
    EXPECT_EQ(Title()->Hovered(), -1);
    Walk({{91, ZObjTitle::LoadStart}});
    ClickItem(37);
    Step();
    EXPECT_FLOAT_EQ(ZTheGame().gameClock, 42.0f);
    EXPECT_EQ(Title(), nullptr);
}

TEST_F(TitleTest, KeyConfigurationCapturesSavesAndReloadsTheActions) {
    SkipLogos();
    Walk({{7, ZObjTitle::Options}, {57, ZObjTitle::Controls}, {11, ZObjTitle::KeyConfig}});
    ZKeyTable& keys = Title()->Keys();
    ASSERT_GT(keys.rows.size(), 2u);
    ASSERT_STREQ(keys.rows[0].action, "Forward");
    // The first row's first cell: x + 100 at the list window's top.
    const ZMenuRects::Rect* top = rects.Find("keydefauBox1");
    ASSERT_NE(top, nullptr);
    const float rowY = top->rect.y + top->rect.height;
    MoveTo(keys.rows[0].x + 100 + 10, rowY + 5);
    Click();
    EXPECT_EQ(Title()->SelectedRow(), 0);
    EXPECT_EQ(Title()->SelectedCell(), 0);
    Key(72); // H
    EXPECT_EQ(keys.rows[0].cells[0].code, 72);
    EXPECT_STREQ(keys.rows[0].cells[0].label, "H");
    EXPECT_EQ(Title()->SelectedRow(), -1);
    // Escape with a cell selected empties it and opens no dialog.
    MoveTo(keys.rows[0].x + 100 + 80 + 10, rowY + 5);
    Click();
    ASSERT_EQ(Title()->SelectedCell(), 1);
    Key(27);
    EXPECT_FALSE(Title()->SaveDialogOpen());
    EXPECT_EQ(keys.rows[0].cells[1].code, ZKeyTable::NoBinding);
    // The right button is captured as such, and leaves the row that had it.
    Click();
    ASSERT_EQ(Title()->SelectedCell(), 1);
    input.buttons[1] = 1;
    Step();
    input.buttons[1] = 0;
    Step();
    EXPECT_EQ(keys.rows[0].cells[1].code, ZKeyTable::MouseButton1);
    // OK writes both files and the action map has the new key at once.
    ClickItem(50);
    EXPECT_STREQ(Title()->StatusLine(), "");
    EXPECT_NE(
        ReadFile("data/misc/keyset.txt").find("Forward {key keystate 72} {mouse button 1} \n"),
        std::string::npos);
    EXPECT_FALSE(std::filesystem::is_symlink("data/misc/menu/userkey.ini"));
    ZKeyTable saved;
    ASSERT_EQ(saved.LoadKeyTable("data/misc/menu/userkey.ini"), 0);
    EXPECT_EQ(saved.TableText(), keys.TableText());
    const ZActionMap::Action* forward = ZTheActionMap().FindAction("Forward");
    ASSERT_NE(forward, nullptr);
    EXPECT_EQ(forward->bindings[0].index, 72);
    // The build's own table is untouched.
    EXPECT_NE(ReadFile(BinDir() + "/data/misc/menu/userkey.ini")
                  .find("Forward 232.000000 0.000000 70.000000 14.000000 small key W 87"),
              std::string::npos);
}

TEST_F(TitleTest, AFailedKeySaveIsSaidAndLeavesBothFiles) {
    SkipLogos();
    Walk({{7, ZObjTitle::Options}, {57, ZObjTitle::Controls}, {11, ZObjTitle::KeyConfig}});
    // The table's temporary file cannot be made: a folder stands in its place.
    std::filesystem::create_directories("data/misc/menu/userkey.ini.tmp/x");
    const std::string keySet = ReadFile("data/misc/keyset.txt");
    Title()->Keys().rows[0].cells[0].code = 72;
    testing::internal::CaptureStderr();
    ClickItem(50);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("userkey.ini"), std::string::npos) << err;
    EXPECT_NE(std::string(Title()->StatusLine()).find("SAVE FAILED"), std::string::npos);
    EXPECT_EQ(ReadFile("data/misc/keyset.txt"), keySet);
    EXPECT_TRUE(std::filesystem::is_symlink("data/misc/menu/userkey.ini"));
    // OK comes back to the screen. Presets load into the table; the save dialog's "no" leaves
    // without writing.
    ASSERT_TRUE(ReachScreen(ZObjTitle::KeyConfig));
    Steps(31);
    ClickItem(46);
    EXPECT_EQ(Title()->Keys().rows[0].cells[1].code, ZKeyTable::MouseButton1);
    Key(27);
    ASSERT_TRUE(Title()->SaveDialogOpen());
    ClickItem(39);
    ASSERT_TRUE(ReachScreen(ZObjTitle::Controls));
    EXPECT_EQ(ReadFile("data/misc/keyset.txt"), keySet);
}

TEST_F(TitleTest, TheKeyListScrollsByItsArrowsAndItsThumb) {
    SkipLogos();
    Walk({{7, ZObjTitle::Options}, {57, ZObjTitle::Controls}, {11, ZObjTitle::KeyConfig}});
    ZKeyTable& keys = Title()->Keys();
    const std::vector<ZKeyTable::Row> rows = keys.rows;
    for (int i = 0; i < 2; ++i)
        keys.rows.insert(keys.rows.end(), rows.begin(), rows.end());  // three times the rows
    const int32_t most = static_cast<int32_t>(keys.rows.size()) - 13; // 13 rows are shown
    // Held on the down arrow, the list moves a row a frame up to its end.
    MoveToItem(44);
    input.buttons[0] = 1;
    Steps(5);
    EXPECT_EQ(Title()->KeyListOffset(), 5);
    Steps(100);
    EXPECT_EQ(Title()->KeyListOffset(), most);
    input.buttons[0] = 0;
    Step();
    MoveToItem(43);
    input.buttons[0] = 1;
    Steps(100);
    EXPECT_EQ(Title()->KeyListOffset(), 0);
    input.buttons[0] = 0;
    Step();
    // The thumb dragged to the bottom of the window shows the last rows.
    const ZMenuRects::Rect* thumb = rects.At(45);
    ASSERT_NE(thumb, nullptr);
    MoveTo(thumb->rect.x + 4, thumb->rect.y + 2);
    input.buttons[0] = 1;
    Step();
    MoveTo(thumb->rect.x + 4, 470);
    EXPECT_EQ(Title()->KeyListOffset(), most);
    MoveTo(thumb->rect.x + 4, 0);
    EXPECT_EQ(Title()->KeyListOffset(), 0);
    input.buttons[0] = 0;
    Step();
}

} // namespace
