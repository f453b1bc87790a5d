// Captions, the console and the chat box in a game scene: messages, timing, typed commands,
// the input owners and saved games.
#include <cmath>

#include "script/ZScriptParser.h"
#include "tests/ui/TextObjectsFixture.h"
#include "ui/ZCaptionLines.h"
#include "ui/ZObjCaption.h"
#include "ui/ZObjChatBox.h"
#include "ui/ZObjConsole.h"
#include "ui/ZTextRing.h"
#include "world/ZCommands.h"

namespace dusk::test {
namespace {

// Checks how a caption text is cut into lines: a backslash and the character after it end one line
// and begin the next, even if that is empty, while a backslash at the very end begins none.
TEST(CaptionLines, SplitsAtBackslashSequences) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"one\\ntwo", {"one", "two"}},
        {"a\\nb\\nc\\nd", {"a", "b", "c"}}, // a fourth line is ignored
        {"ends\\", {"ends"}},               // the backslash ends the last line
        {"two\\n", {"two", ""}},
        {"첫 줄\\n둘째", {"첫 줄", "둘째"}},
        {"a\\한b", {"a", "b"}}, // the whole character after the backslash is dropped
    };
    for (const Case& c : cases) {
        ZCaptionLines lines;
        lines.Set(c.text);
        // A wrong count ends the test here, before the loop could index past the expected lines.
        ASSERT_EQ(lines.count, int32_t(c.lines.size())) << c.text;
        for (int32_t i = 0; i < lines.count; ++i)
            EXPECT_EQ(lines.lines[i], c.lines[size_t(i)]) << c.text;
    }
}

// The limit counts bytes, but a cut may not fall inside a character of several bytes.
TEST(CaptionLines, CopyIsCutAt127BytesOnACharacterBoundary) {
    std::string text = "a";
    for (int i = 0; i < 100; ++i)
        text += "가";
    ZCaptionLines lines;
    lines.Set(text.c_str());
    ASSERT_EQ(lines.count, 1);
    // One byte for the 'a' and 42 characters of 3 bytes make exactly 127, so this cut uses the
    // whole limit.
    EXPECT_EQ(std::strlen(lines.lines[0]), 127u);
    // Here 126 bytes are taken and the next character needs 3, with room for only one, so it is
    // dropped whole.
    lines.Set((std::string(126, 'x') + "가").c_str());
    EXPECT_EQ(std::strlen(lines.lines[0]), 126u) << "half a character is not kept";
}

TEST(TextRing, LinesOf40BytesOrMoreAreCutAndMarked) {
    ZTextRing ring(3);
    EXPECT_FALSE(ring.Add(std::string(39, 'a').c_str()));
    EXPECT_EQ(std::strlen(ring.Newest(0)), 39u);
    EXPECT_TRUE(ring.Add(std::string(40, 'b').c_str()));
    // 36 bytes and the three dots make 39, the longest line the ring keeps. Add returns true to
    // tell that it cut the text.
    EXPECT_EQ(std::string(ring.Newest(0)), std::string(36, 'b') + "...");
    std::string korean;
    for (int i = 0; i < 30; ++i)
        korean += "한";
    EXPECT_TRUE(ring.Add(korean.c_str()));
    // 36 bytes are twelve characters of 3 bytes, so the cut falls between two characters.
    EXPECT_EQ(std::string(ring.Newest(0)), korean.substr(0, 36) + "...");
    // The fourth line in a ring of 3 pushes out the line of 'a's, which makes the 'b' line the
    // oldest. Asking for a line beyond those held gives null.
    ring.Add("d");
    EXPECT_EQ(ring.Held(), 3);
    EXPECT_STREQ(ring.Oldest(0), (std::string(36, 'b') + "...").c_str());
    EXPECT_EQ(ring.Newest(3), nullptr);
}

// Puts one caption into a running scene and adds what its tests look at: the polygons of one draw,
// the colours of the text quads and the script's globals.
class CaptionTest : public TextObjectsTest {
  protected:
    void SetUp() override {
        // Replaces the base SetUp, so the scene is started once, with this script. The -1 values
        // tell "nothing chosen" from choice 0, and $Ended counts calls instead of only marking
        // one.
        Start("$USER_SELECT = -1; $Ended = 0; $Chosen = -1;\n"
              "ScriptMain() { }\nProcess() { }\n");
        // Gives the captions functions to call; the tests name them by file and function, as in
        // "talk.done".
        ASSERT_TRUE(WriteFile(dir->File("talk.scp"), "done() { $Ended = $Ended + 1; }\n"
                                                     "choose() { $Chosen = $USER_SELECT; }\n"));
        RunCommands(scene.get(), "create ZObjCaption \"*font font.zft\" as 자막");
        caption = dynamic_cast<ZObjCaption*>(scene->FindObject("자막"));
        ASSERT_NE(caption, nullptr);
        view.reset(renderer.CreateView(nullptr));
    }
    void TearDown() override {
        // The view came from the renderer, so it goes before the base takes the scene and the
        // video device away.
        view.reset();
        TextObjectsTest::TearDown();
    }
    void Draw() {
        view->BeginFrame(-2);
        // Cleared after BeginFrame, so the list holds only what the scene draws and the tests can
        // count it.
        video.polygons.clear();
        scene->DrawAll(view.get());
    }
    // Gives integers as decimal text and other kinds as their own text. A missing parser or global
    // gives "none", which no expected value equals.
    std::string Global(const char* name) {
        auto* parser = dynamic_cast<ZScriptParser*>(scene->FindObject("ScriptParser"));
        ZScriptValue* v = parser ? parser->FindGlobal(name) : nullptr;
        return v ? (v->kind == ZScriptValue::Int ? std::to_string(v->intValue) : v->Text())
                 : "none";
    }
    // Text quads drawn this frame and their colour.
    std::vector<uint32_t> TextColours() {
        std::vector<uint32_t> out;
        for (const auto& p : video.polygons)
            if (p.drawFlags & ZObjCaption::TextFlags)
                out.push_back(p.vertices[0].colour);
        return out;
    }

    ZObjCaption* caption = nullptr;
    std::unique_ptr<ZView> view;
};

// Follows one caption from full brightness through its fade to the end, against the game clock.
TEST_F(CaptionTest, TwoLinesForThreeSecondsFadingAtTheEnd) {
    // The seconds stand before the first comma. The doubled backslash in the literal reaches the
    // caption as a backslash and an 'n', not as a line feed.
    scene->SendMessage("자막", "문자출력", "3.0,첫 줄\\n둘째 줄");
    EXPECT_TRUE(caption->Flags() & kFlagDrawAfter);
    Draw();
    ASSERT_EQ(caption->Lines().count, 2);
    std::vector<uint32_t> colours = TextColours();
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[0], 0xC8C8C8C8u);
    // Both lines centred, 0.010416667 H apart.
    const ZRectF& a = caption->LineRect(0);
    const ZRectF& b = caption->LineRect(1);
    EXPECT_FLOAT_EQ(a.x, (640.0f - a.width) / 2.0f);
    // On the 480-line screen this is 5 + 410 = 415; the second line follows 5 + 18 = 23 lower.
    EXPECT_NEAR(a.y, 0.010416667f * 480 + 0.8541667f * 480, 1e-3);
    EXPECT_NEAR(b.y - a.y, 0.010416667f * 480 + 18, 1e-3);
    RunFor(2.5f);
    Draw();
    colours = TextColours();
    ASSERT_EQ(colours.size(), 2u);
    const uint32_t grey = colours[0] & 0xFF;
    EXPECT_LT(grey, 200u);
    // With about half a second left the grey is near 0.5 * 255 = 127, down from the full 200. The
    // tolerance of 5 covers one update, which is worth 255 / 60 = 4.25.
    EXPECT_NEAR(float(grey), (caption->DisplayEnd() - ZTheGame().gameClock) * 255.0f, 5.0f);
    // 2.5 and 0.6 seconds together pass the 3 seconds of the caption.
    RunFor(0.6f);
    Draw();
    EXPECT_TRUE(TextColours().empty());
    EXPECT_FALSE(caption->Flags() & kFlagDrawAfter) << "stops drawing when over";
}

TEST_F(CaptionTest, ThreeLinesUseTheNarrowSpacing) {
    scene->SendMessage("자막", "문자출력", "5,하나\\n둘\\n셋");
    Draw();
    ASSERT_EQ(caption->Lines().count, 3);
    // With three lines the step is 4 + 18 = 22 pixels, one less than between the lines of a
    // two-line caption.
    EXPECT_NEAR(caption->LineRect(2).y - caption->LineRect(1).y, 0.008333334f * 480 + 18, 1e-3);
}

TEST_F(CaptionTest, TalkCutsALongCaptionToOneSecond) {
    // Activating makes the caption an input owner, and the Talk key below is meant for it.
    scene->SendMessage("자막", "활성화", "");
    scene->SendMessage("자막", "문자출력", "5,긴 자막");
    Run(2);
    input.keys[32] = 1; // Talk
    Run(1);
    input.keys[32] = 0;
    // The end moves from about five seconds ahead to one second after the key press; 0.02 allows
    // for one update of 1/60 second.
    EXPECT_NEAR(caption->DisplayEnd() - ZTheGame().gameClock, 1.0f, 0.02f);
}

TEST_F(CaptionTest, EndOfAnActiveCaptionRunsItsFunctionOnce) {
    scene->SendMessage("자막", "활성화", "");
    scene->SendMessage("자막", "SetFunction", "talk.done");
    scene->SendMessage("자막", "문자출력", "0.5,끝");
    Run(2);
    Draw();
    EXPECT_EQ(Global("$Ended"), "0");
    RunFor(0.6f);
    // Draws twice after the end: a function run again on the second draw would leave 2 in the
    // counter.
    Draw();
    Draw();
    EXPECT_EQ(Global("$Ended"), "1");
}

// Drives a choice by mouse from the first frame to the script function, checking hover, result and
// the return to normal mode.
TEST_F(CaptionTest, ClickingTheSecondChoiceSetsUserSelectToOne) {
    scene->SendMessage("자막", "활성화", "");
    scene->SendMessage("자막", "SetFunction", "talk.choose");
    scene->SendMessage("자막", "선택", "예\\n아니오\\n모르겠다");
    Run(2);
    // The cursor starts at the top of the band; the second line lies below it.
    const ZRectF& second = caption->LineRect(1);
    // The offsets below come from the line rectangles as they are after this draw.
    Draw();
    // The mouse reports movement, not position, so each offset is the target less the cursor's
    // start at 320, 410. The target lies 5 pixels below the top of the line and 2 in from its left
    // edge, which leaves room for the rounding.
    input.dy = int32_t(std::ceil(caption->LineRect(1).y + 5 - 0.8541667f * 480));
    input.dx = int32_t(caption->LineRect(1).x + 2 - 320);
    Run(1);
    // The movement would be applied again on every update if it stayed set.
    input.dx = input.dy = 0;
    Draw();
    EXPECT_EQ(caption->Hovered(), 1) << second.y;
    std::vector<uint32_t> colours = TextColours();
    ASSERT_EQ(colours.size(), 3u);
    EXPECT_EQ(colours[1], ZObjCaption::HoverColour);
    // Held for a single update, then let go, so that it counts as one click.
    input.buttons[0] = 1;
    Run(1);
    input.buttons[0] = 0;
    Draw();
    EXPECT_EQ(Global("$USER_SELECT"), "1");
    // The function copies $USER_SELECT, so a 1 here shows that the choice was stored before the
    // function ran; in the other order it would have copied -1.
    EXPECT_EQ(Global("$Chosen"), "1");
    EXPECT_FALSE(caption->ChoiceMode());
}

TEST_F(CaptionTest, CinemaBarsComeInOverOneSecond) {
    scene->SendMessage("자막", "와이드모드", "켜기");
    Draw();
    EXPECT_NEAR(caption->BarValue(), 0.0f, 0.02f);
    Run(30);
    Draw();
    EXPECT_NEAR(caption->BarValue(), 0.5f, 0.02f);
    // 30 and 40 updates make 70/60 seconds, past the one second the bars need, so the value must
    // stop at 1 and not run on to 1.17.
    Run(40);
    Draw();
    EXPECT_FLOAT_EQ(caption->BarValue(), 1.0f);
    int bars = 0;
    for (const auto& p : video.polygons)
        bars += (p.vertices[0].colour == 0xFF000000u);
    EXPECT_EQ(bars, 2);
}

// Both names are 120 bytes or more, and both end up within 31 bytes.
TEST_F(CaptionTest, NamesAreBoundedOnCharacterBoundaries) {
    std::string longName;
    for (int i = 0; i < 20; ++i)
        longName += "이름";
    scene->SendMessage("자막", "SetFunction", ("a" + longName).c_str());
    // The 'a' and ten characters of 3 bytes fill all 31. The speaker below lacks the odd byte, so
    // an eleventh character would not fit and it stops at 30.
    EXPECT_EQ(std::strlen(caption->Function()), 31u);
    scene->SendMessage("자막", "SetObject", longName.c_str());
    EXPECT_EQ(std::strlen(caption->Speaker()), 30u);
}

// The owner stack is shared by all screens, so a caption that is covered may not pop: it would
// remove the screen above it instead of itself.
TEST_F(CaptionTest, DeactivatePopsOnlyWhenTopOwner) {
    ZActionMap& map = ZTheActionMap();
    scene->SendMessage("자막", "활성화", "");
    ZObjConsole other;
    map.PushInputOwner(&other);
    scene->SendMessage("자막", "비활성", "");
    EXPECT_EQ(map.TopOwner(), &other) << "the screen above the caption keeps its place";
    EXPECT_EQ(map.Depth(), 2);
    map.PopInputOwner();
    EXPECT_EQ(map.TopOwner(), caption);
    // Now the caption is on top, and the same message takes it off the stack.
    scene->SendMessage("자막", "비활성", "");
    EXPECT_EQ(map.Depth(), 0);
}

// A save written from a loaded scene must equal the save it was loaded from.
TEST_F(CaptionTest, SaveLoadSaveGivesTheSameText) {
    scene->SendMessage("자막", "SetFunction", "talk.done");
    scene->SendMessage("자막", "SetObject", "선생님");
    scene->SendMessage("자막", "문자출력", "4.5,\"따옴표\" 있는 줄\\n둘째 줄");
    scene->SendMessage("자막", "와이드모드", "켜기");
    Run(30);
    const std::string first = SavedText();
    EXPECT_NE(first.find("Create ZObjCaption \"*font font.zft\" as 자막\r\n"), std::string::npos);
    // Half a second of the 4.5 has run, so the save holds the 4.00 seconds left, and double quotes
    // are written as single ones.
    EXPECT_NE(first.find("문자출력 4.00,'따옴표' 있는 줄\\n둘째 줄"), std::string::npos) << first;
    Reload();
    EXPECT_EQ(SavedText(), first);
    // Loading made a new object, so the pointer from SetUp is no longer used.
    auto* loaded = dynamic_cast<ZObjCaption*>(scene->FindObject("자막"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->Speaker(), "선생님");
    EXPECT_EQ(loaded->Lines().count, 2);
}

// Puts an open console into the scene; turning it on also makes it the input owner, so typed
// characters reach it.
class ConsoleTest : public TextObjectsTest {
  protected:
    void SetUp() override {
        TextObjectsTest::SetUp();
        RunCommands(scene.get(), "create ZObjConsole \"\" as 콘솔");
        console = dynamic_cast<ZObjConsole*>(scene->FindObject("콘솔"));
        ASSERT_NE(console, nullptr);
        scene->SendMessage("콘솔", "turn", "on");
        Run(1);
    }
    ZObjConsole* console = nullptr;
};

TEST_F(ConsoleTest, TypedSaveSceneWritesTheSaveAndShowsTheStoreLine) {
    EXPECT_STREQ(console->Lines().Newest(0), "Welcome to Grelmark World");
    input.Type("SAVESCENE 1\r");
    Run(1);
    // The store line is older than the echo of the command: the command runs first and the typed
    // line is added after it.
    EXPECT_STREQ(console->Lines().Newest(1), "STORE save/zsav1.sav !!!");
    EXPECT_STREQ(console->Lines().Newest(0), "> SAVESCENE 1");
    EXPECT_FALSE(ReadFile(dir->File("save/zsav1.sav")).empty());
    EXPECT_STREQ(console->Input(), "> ");
}

TEST_F(ConsoleTest, ExitIsForwardedToMain) {
    input.Type("exit\r");
    Run(1);
    EXPECT_EQ(scene->next, nullptr);
}

// Goes through the line editor in one session, so each step relies on the text and history the
// earlier ones left.
TEST_F(ConsoleTest, EditingHistoryAndVisibleLines) {
    input.Type("ab\b");
    Run(1);
    EXPECT_STREQ(console->Input(), "> a");
    input.Type("{|}~\x7F"); // not typable on the console
    Run(1);
    EXPECT_STREQ(console->Input(), "> a");
    input.Type("\r");
    Run(1);
    input.Type("BSPMODE 2\r");
    Run(1);
    // 147 steps back through the entered lines, newest first, and 148 steps forward again.
    input.chars.push_back(147);
    Run(1);
    EXPECT_STREQ(console->Input(), "> BSPMODE 2");
    input.chars.push_back(147);
    Run(1);
    EXPECT_STREQ(console->Input(), "> a");
    input.chars.push_back(148);
    // The first 148 returns to "BSPMODE 2", the second goes past the newest line and leaves the
    // bare prompt.
    input.chars.push_back(148);
    Run(2);
    EXPECT_STREQ(console->Input(), "> ");
    for (int i = 0; i < 10; ++i)
        input.chars.push_back(151);
    Run(10);
    EXPECT_EQ(console->VisibleLines(), 4) << "never fewer than four lines";
    input.Type(std::string(100, 'X').c_str());
    Run(1);
    // The limit of 79 includes the prompt of two bytes, so 77 of the 100 letters are kept.
    EXPECT_EQ(std::strlen(console->Input()), 79u);
}

// Closing has two stages: the console gives up the input at once, while its open value goes back
// to 0 over later updates.
TEST_F(ConsoleTest, LongLinesAreCutAndCloseOnTheConsoleKey) {
    scene->SendMessage("콘솔", "문자출력", std::string(60, 'L').c_str());
    EXPECT_EQ(std::string(console->Lines().Newest(0)), std::string(36, 'L') + "...");
    Run(120);
    EXPECT_FLOAT_EQ(console->OpenValue(), 1.0f);
    input.chars.push_back('`');
    Run(1);
    EXPECT_FALSE(console->IsOpen());
    EXPECT_EQ(ZTheActionMap().Depth(), 0);
    Run(120);
    EXPECT_FLOAT_EQ(console->OpenValue(), 0.0f);
    // The flag goes only after the slide has finished, since the closing itself needs updates.
    EXPECT_FALSE(console->Flags() & kFlagUpdate);
}

TEST_F(ConsoleTest, OffPopsOnlyWhenTopOwner) {
    ZActionMap& map = ZTheActionMap();
    ZObjChatBox above;
    map.PushInputOwner(&above);
    scene->SendMessage("콘솔", "turn", "off");
    // Turning off leaves the stack alone while another owner is on top, so the console is found
    // there again once that owner is popped.
    EXPECT_EQ(map.TopOwner(), &above);
    map.PopInputOwner();
    EXPECT_EQ(map.TopOwner(), console);
}

TEST_F(ConsoleTest, DrawsBackgroundLinesAndInput) {
    Run(120);
    std::unique_ptr<ZView> view(renderer.CreateView(nullptr));
    view->BeginFrame(-2);
    video.polygons.clear();
    // Drawn directly and not through the scene, so that no other object's quads are counted.
    console->Draw(view.get());
    // "Welcome to Grelmark World" and "> " as quads of 8 x 16 (the font image is absent here,
    // so the background is not drawn).
    size_t quads = 0;
    for (const auto& p : video.polygons)
        quads += p.count == 4;
    // Spaces have quads too: 25 for the welcome and 2 for the prompt. The last term is 0, which
    // makes 27.
    EXPECT_EQ(quads, std::strlen("Welcome to Grelmark World") + 2 + (std::fmod(3.0f, 1.0f) > 0.5f));
}

TEST_F(ConsoleTest, SaveLoadSaveGivesTheSameText) {
    scene->SendMessage("콘솔", "문자출력", "say \"hi\"");
    for (int i = 0; i < 3; ++i)
        scene->SendMessage("콘솔", "문자출력", ("줄 " + std::to_string(i)).c_str());
    const std::string first = SavedText();
    EXPECT_NE(first.find("Message 콘솔 \"문자출력 say 'hi'\"\r\n"), std::string::npos) << first;
    // The new console adds its own welcome when loading creates it, so a saved one would appear
    // twice.
    EXPECT_EQ(first.find("Welcome"), std::string::npos);
    Reload();
    // The console was open when saved; a depth of 0 also shows that the loaded one does not take
    // the input by itself.
    EXPECT_EQ(ZTheActionMap().Depth(), 0) << "the deleted console left the owner stack";
    EXPECT_EQ(SavedText(), first);
    // A full ring is written whole; the new console's welcome is pushed out of it.
    for (int i = 0; i < 40; ++i)
        scene->SendMessage("콘솔", "문자출력", ("line " + std::to_string(i)).c_str());
    const std::string full = SavedText();
    Reload();
    EXPECT_EQ(SavedText(), full);
}

// Takes the chat box through greeting, echo, save and load.
TEST_F(TextObjectsTest, ChatBoxEchoesSavesAndRestoresItsLines) {
    RunCommands(scene.get(), "create ZObjChatBox \"\" as 채팅");
    auto* chat = dynamic_cast<ZObjChatBox*>(scene->FindObject("채팅"));
    ASSERT_NE(chat, nullptr);
    EXPECT_STREQ(chat->Lines().Newest(0), "어서오세요");
    // The first word is the speaker and the quoted part the text; the line shows the speaker in
    // brackets.
    scene->SendMessage("채팅", "echo", "철수 \"안녕 친구들\"");
    EXPECT_STREQ(chat->Lines().Newest(0), "[철수] 안녕 친구들");
    const std::string first = SavedText();
    Reload();
    EXPECT_EQ(SavedText(), first);
    // The old chat box went with the reload, so it is looked up again by name.
    chat = dynamic_cast<ZObjChatBox*>(scene->FindObject("채팅"));
    ASSERT_NE(chat, nullptr);
    EXPECT_STREQ(chat->Lines().Newest(0), "[철수] 안녕 친구들");
    EXPECT_STREQ(chat->Lines().Newest(1), "어서오세요");
}

// Objects are created by class name, both by the commands in these tests and by the "Create" lines
// of a save.
TEST_F(TextObjectsTest, EveryTextObjectIsInTheClassTable) {
    for (const char* name : {"ZObjCaption", "ZObjConsole", "ZObjChatBox"})
        EXPECT_NE(scene->FindClass(name), nullptr) << name;
}

} // namespace
} // namespace dusk::test
