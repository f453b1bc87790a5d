/*
 * Drives saving and loading through real files under save/ and checks both the bytes written and
 * the world that comes back. A save is a fixed-size description followed by text, and loading runs
 * that text as commands that create objects and send them messages. The round-trip tests change
 * the world between the two steps, so the expected values have to come from the file. Pointers
 * taken before a successful load name the replaced objects, which leave with the next frame, so
 * restored objects are looked up again by name.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "app/ZSaveFile.h"
#include "script/ZScriptParser.h"
#include "tests/game/GameFixture.h"

using namespace dusk::test;

namespace {

using SaveTest = GameSceneTest;

// Looks the interpreter up by name at each call, because a load or a restart puts a new one under
// the same name. The result is null if the name is missing or belongs to an object of another
// class.
ZScriptParser* Parser(ZGameScene& scene) {
    return dynamic_cast<ZScriptParser*>(scene.FindObject("ScriptParser"));
}

// A save file as the game writes it: the description, the text and its terminator.
std::string SaveBytes(const std::string& text) {
    std::string bytes(kSaveDescriptionSize, '\0');
    bytes.replace(0, 7, "unknown");
    return bytes + text + std::string(1, '\0');
}

TEST_F(SaveTest, SaveThenLoadRecreatesTheGame) {
    scene->AddObject(new Marker(5), true);
    auto* named = new Marker(9);
    scene->AddObject(named, true);
    scene->NameObject(named, "문지기");
    Run(30);
    // Thirty updates have moved the counter off its starting value of 7, so a script that merely
    // started afresh would not match after the load.
    const int32_t counter = Parser(*scene)->FindGlobal("$Counter")->intValue;
    scene->SendMessage("main", "setgametime", "12.25");

    testing::internal::CaptureStdout();
    scene->SendMessage("main", "savescene", "1");
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "STORE save/zsav1.sav !!!\n");

    const std::string file = ReadFile("save/zsav1.sav");
    ASSERT_GT(file.size(), kSaveDescriptionSize);
    // The explicit length 8 keeps the zero after the seven letters in the expected string; made
    // from the literal alone it would stop at 7.
    EXPECT_EQ(file.substr(0, 8), std::string("unknown\0", 8));
    EXPECT_EQ(file.substr(7, kSaveDescriptionSize - 7),
              std::string(kSaveDescriptionSize - 7, '\0'));
    EXPECT_EQ(file.back(), '\0');
    const std::string text = file.substr(kSaveDescriptionSize);
    // These two lines carry the clock through a load. The second says 계속, which lets the clock run
    // on from where it stands, whereas 시작 would put 12.25 back to 0.
    EXPECT_NE(text.find("Message main \"setgametime 12.25\"\r\n"), std::string::npos);
    EXPECT_NE(text.find("Message main \"게임시작 계속\"\r\n"), std::string::npos);
    // A text file: every line ends in a carriage return and a line feed, no bare line feed.
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << "bare line feed at " << at;
    EXPECT_FALSE(std::filesystem::exists("save/zsav1.sav.tmp"));

    // The game moves on, then the save comes back.
    scene->SendMessage("main", "게임시작", "멈춤");
    scene->SendMessage("main", "setgametime", "500");
    named->value = 1;
    ZObjBase* oldParser = Parser(*scene);
    ASSERT_TRUE(scene->LoadScene(1));
    EXPECT_FLOAT_EQ(ZTheGame().gameClock, 12.25f);
    EXPECT_EQ(ZTheGame().gameRunning, 1);
    Marker* restored = FindMarker("문지기");
    ASSERT_NE(restored, nullptr);
    // The replaced marker is not freed until the next frame, so its address cannot have been
    // reused and a different pointer means a new object.
    EXPECT_NE(restored, named);
    EXPECT_EQ(restored->value, 9);
    ZScriptParser* parser = Parser(*scene);
    ASSERT_NE(parser, nullptr);
    EXPECT_NE(parser, oldParser);
    EXPECT_EQ(ZTheGame().scriptParser, parser);
    EXPECT_EQ(parser->FindGlobal("$Counter")->intValue, counter);
    EXPECT_STREQ(parser->FindGlobal("$Label")->Text(), "밤");

    // The old objects go with the next frame; the restored ones play on.
    Run(1);
    int markers = 0;
    // The list hands out void pointers, which dynamic_cast does not accept, so the cast goes
    // through ZObjBase first.
    for (void* v = scene->Objects().First(); v; v = scene->Objects().Next())
        markers += dynamic_cast<Marker*>(static_cast<ZObjBase*>(v)) != nullptr;
    EXPECT_EQ(markers, 2);
    EXPECT_EQ(restored->updates, 1);
    EXPECT_NEAR(ZTheGame().gameClock, 12.25f + 1.0f / 60.0f, 1e-4f);
}

// A loaded game goes on with the script that was running: its Process counts on from the saved
// value, and ScriptMain (which would start the clock from 0 again) does not run a second time.
TEST_F(SaveTest, TheStoryGoesOnAfterALoad) {
    Run(10);
    scene->SendMessage("main", "setgametime", "30");
    // Seven at the start plus ten updates gives 17 here. The 50 updates after the save take it to
    // 67, the load brings back 17, and three more make 20.
    const int32_t counter = Parser(*scene)->FindGlobal("$Counter")->intValue;
    ASSERT_TRUE(scene->SaveScene(4));
    EXPECT_NE(ReadFile("save/zsav4.sav")
                  .find("Message ScriptParser \"restorescript data/script/_duskhall.scp\""),
              std::string::npos);
    Run(50);
    ASSERT_TRUE(scene->LoadScene(4));
    ZScriptParser* parser = Parser(*scene);
    ASSERT_NE(parser, nullptr);
    EXPECT_TRUE(parser->HasScript());
    EXPECT_EQ(parser->ScriptSource(), "data/script/_duskhall.scp");
    EXPECT_EQ(parser->FindGlobal("$Counter")->intValue, counter);
    Run(3);
    EXPECT_EQ(parser->FindGlobal("$Counter")->intValue, counter + 3);
    // Had ScriptMain run again, this would be near 0.05 and not 30.05.
    EXPECT_NEAR(ZTheGame().gameClock, 30.0f + 3.0f / 60.0f, 1e-3f);
}

// Saves written before the script's file was kept, and saves naming a script outside the
// game's folders, take up the start script instead.
TEST_F(SaveTest, OldOrForeignScriptNamesFallBackToTheStartScript) {
    // Each line stands where a save would name its script: left out, an absolute path, a path that
    // climbs out of the working folder, and a name with no file behind it. Leaving the line out is
    // the case that must stay silent.
    const struct {
        const char* line;
        bool complaint;
    } cases[] = {
        {"", false},
        {"Message ScriptParser \"restorescript /etc/passwd\"\n", true},
        {"Message ScriptParser \"restorescript ../../outside.scp\"\n", true},
        {"Message ScriptParser \"restorescript data/script/none.scp\"\n", true},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteFile("save/zsav5.sav",
                              SaveBytes(std::string("Create ZScriptParser \"\" as ScriptParser\n") +
                                        c.line +
                                        "Message ScriptParser \"equal $Counter INT 100\"\n"
                                        "Message main \"게임시작 계속\"\n")));
        testing::internal::CaptureStderr();
        ASSERT_TRUE(scene->LoadScene(5)) << c.line;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("cannot be read") != std::string::npos, c.complaint) << c.line << err;
        ZScriptParser* parser = Parser(*scene);
        ASSERT_NE(parser, nullptr);
        Run(2);
        // The saved 100 plus two updates. Taking up the start script must not bring in its own
        // starting value, which would give 7 + 2 = 9.
        EXPECT_EQ(parser->FindGlobal("$Counter")->intValue, 102) << c.line;
        EXPECT_EQ(parser->ScriptSource(), "data/script/_duskhall.scp");
    }
}

// A restart begins a new game: the finished game's objects go, one interpreter runs the start
// script again, and the saved game is left alone.
TEST_F(SaveTest, ARestartClearsTheFinishedGameAndKeepsTheSave) {
    auto* marker = new Marker(3);
    scene->AddObject(marker, true);
    scene->NameObject(marker, "경비");
    ASSERT_TRUE(scene->SaveScene(6));
    const std::string saved = ReadFile("save/zsav6.sav");
    ZObjBase* oldParser = Parser(*scene);
    scene->SendMessage("main", "게임시작", "재시작");
    Run(1);
    EXPECT_EQ(FindMarker("경비"), nullptr);
    // Counted over the whole list, since a lookup by name returns one object and would hide a
    // second interpreter left behind.
    int parsers = 0, markers = 0;
    for (void* v = scene->Objects().First(); v; v = scene->Objects().Next()) {
        parsers += dynamic_cast<ZScriptParser*>(static_cast<ZObjBase*>(v)) != nullptr;
        markers += dynamic_cast<Marker*>(static_cast<ZObjBase*>(v)) != nullptr;
    }
    EXPECT_EQ(parsers, 1);
    EXPECT_EQ(markers, 0);
    EXPECT_NE(Parser(*scene), oldParser);
    EXPECT_EQ(Parser(*scene)->FindGlobal("$Counter")->intValue, 8); // 7, and one Process
    EXPECT_EQ(ReadFile("save/zsav6.sav"), saved);
}

TEST_F(SaveTest, LoadAcceptsCarriageReturnLineEnds) {
    // A carriage return left on the first line would become part of the name after "as", and the
    // lookup of 하나 would come back null.
    ASSERT_TRUE(WriteFile("save/zsav3.sav", SaveBytes("create Marker \"*v 4\" as 하나\r\n"
                                                      "Message main \"setgametime 7.50\"\r\n"
                                                      "Message main \"게임시작 계속\"\r\n")));
    ASSERT_TRUE(scene->LoadScene(3));
    ASSERT_NE(FindMarker("하나"), nullptr);
    EXPECT_EQ(FindMarker("하나")->value, 4);
    EXPECT_FLOAT_EQ(ZTheGame().gameClock, 7.5f);
    EXPECT_EQ(ZTheGame().gameRunning, 1);
}

// The save in slot 8 asks for slot 8 again, which would go on without end if loads could nest. The
// inner request is refused with a message, the lines before and after it still run, and the outer
// load counts as a success.
TEST_F(SaveTest, SavedTextCannotLoadAgain) {
    ASSERT_TRUE(WriteFile("save/zsav8.sav", SaveBytes("create Marker \"*v 1\" as 앞\n"
                                                      "Message main \"LOADSCENE 8\"\n"
                                                      "create Marker \"*v 2\" as 뒤\n")));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(scene->LoadScene(8));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot load another"),
              std::string::npos);
    ASSERT_NE(FindMarker("앞"), nullptr);
    ASSERT_NE(FindMarker("뒤"), nullptr);
    // Loading works again afterwards.
    EXPECT_TRUE(scene->LoadScene(8));
}

TEST_F(SaveTest, MissingSaveFolderIsCreated) {
    ASSERT_FALSE(std::filesystem::exists("save"));
    EXPECT_TRUE(scene->SaveScene(0));
    EXPECT_TRUE(std::filesystem::is_regular_file("save/zsav0.sav"));
}

TEST_F(SaveTest, FailedWriteKeepsTheOldSave) {
    ASSERT_TRUE(scene->SaveScene(2));
    const std::string before = ReadFile("save/zsav2.sav");
    // Changes what a save would write. Without a new object the bytes could come out the same, and
    // an overwritten file would look untouched.
    scene->AddObject(new Marker(77), true);
    // The temporary file cannot be made: a folder is in its place.
    std::filesystem::create_directories("save/zsav2.sav.tmp");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(scene->SaveScene(2));
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.find("STORE"), std::string::npos);
    // The failure line names the whole path the game tried.
    const std::string full = std::filesystem::current_path().string() + "/save/zsav2.sav";
    EXPECT_NE(err.find("SAVE FAILED " + full + ": " + full + ".tmp: "), std::string::npos) << err;
    EXPECT_EQ(ReadFile("save/zsav2.sav"), before);
}

TEST_F(SaveTest, UncreatableFolderIsReported) {
    ASSERT_TRUE(WriteFile("save", "a file where the folder should be"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(scene->SaveScene(1));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("SAVE FAILED"), std::string::npos);
}

TEST_F(SaveTest, TooLargeTextIsRefusedNotCut) {
    ASSERT_TRUE(scene->SaveScene(4));
    const std::string before = ReadFile("save/zsav4.sav");
    scene->AddObject(new HugeSaver, true);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(scene->SaveScene(4));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("larger than 1 MiB"), std::string::npos);
    EXPECT_EQ(ReadFile("save/zsav4.sav"), before);

    std::string reason;
    // The terminator counts against the capacity: kSaveTextCapacity characters leave no room for
    // it and are refused, one fewer fits exactly. That is why the file's size comes to the
    // description plus the full capacity.
    const std::string big(kSaveTextCapacity, 'a');
    EXPECT_FALSE(ZWriteSaveFile("save/zsav5.sav", big.c_str(), big.size(), reason));
    EXPECT_FALSE(std::filesystem::exists("save/zsav5.sav"));
    EXPECT_TRUE(ZWriteSaveFile("save/zsav5.sav", big.c_str(), big.size() - 1, reason)) << reason;
    EXPECT_EQ(std::filesystem::file_size("save/zsav5.sav"),
              kSaveDescriptionSize + kSaveTextCapacity);
    std::vector<char> text;
    ASSERT_TRUE(ZReadSaveFile("save/zsav5.sav", text, reason)) << reason;
    EXPECT_EQ(std::strlen(text.data()), kSaveTextCapacity - 1);
}

TEST_F(SaveTest, BadFilesLeaveTheWorldUntouched) {
    auto* keep = new Marker(3);
    scene->AddObject(keep, true);
    scene->NameObject(keep, "남는다");
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"description only", std::string(kSaveDescriptionSize, 'd')},
        {"one byte past the largest",
         std::string(kSaveDescriptionSize, 'd') + std::string(kSaveTextCapacity + 1, 'a')},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteFile("save/zsav6.sav", c.bytes));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(scene->LoadScene(6)) << c.name;
        EXPECT_NE(testing::internal::GetCapturedStderr().find("load refused"), std::string::npos);
        // Removal of old objects waits for the next frame, so a world given up by a refused load
        // would not show until one has run.
        Run(1);
        EXPECT_EQ(FindMarker("남는다"), keep) << c.name;
        EXPECT_EQ(keep->updates, 1) << c.name;
        keep->updates = 0;
    }
    testing::internal::CaptureStderr();
    EXPECT_FALSE(scene->LoadScene(99)); // no such file
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(FindMarker("남는다"), keep);

    // The largest text that fits loads, unterminated in the file or not.
    ASSERT_TRUE(WriteFile("save/zsav7.sav", std::string(kSaveDescriptionSize, 'd') +
                                                std::string(kSaveTextCapacity, ' ')));
    // This text is one character longer than ZWriteSaveFile takes: the reader's limit counts the
    // bytes in the file, and here none of them is a terminator.
    EXPECT_TRUE(scene->LoadScene(7));
}

} // namespace
