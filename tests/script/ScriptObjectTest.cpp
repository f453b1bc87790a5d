/*
 * Tests the interpreter where it meets the world: built-ins that create, message, move through and
 * delete objects, saving and restoring globals, script files that replace or call one another, and
 * level files turned into create commands. Most tests load a script and then compare its globals,
 * the recorded command texts and the logs of the probe objects. Deleting takes effect in two
 * stages, the name at once and the object at the next frame, which is why several tests run a
 * frame at the end. Tests that set a static hook clear it again before they return.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "ScriptFixture.h"
#include "foundation/ZFile.h"
#include "script/ZLevelFile.h"
#include "tests/support/TestSupport.h"
#include "world/ZCommands.h"
#include "world/ZSaveText.h"

using dusk::test::ScopedChdir;
using dusk::test::TempDir;
using dusk::test::WriteFile;

namespace {

// Gives null both when the name is unknown and when the object is of another class.
ProbeObject* Probe(ScriptFixture& f, const char* name) {
    return dynamic_cast<ProbeObject*>(f.world.FindObject(name));
}

TEST(ScriptBuiltins, CreateNameMessageAndDeleteObjects) {
    ScriptFixture f;
    f.Load("ScriptMain() {\n"
           "  LoadObject(\"ZObjProbe\", \"Door\", \"*pos 1 2 3\");\n"
           "  LoadObject(\"ZObjProbe\", 0, \"*unnamed\");\n"
           "  SendMessage(\"Door\", \"열기\", \"fast\");\n"
           "  SendMessage(\"Nobody\", \"열기\", \"\");\n"
           "}");
    // Two creates and nothing else: SendMessage reaches its target without a command text, and the
    // message to the unknown "Nobody" is dropped without stopping the script.
    ASSERT_EQ(f.commands.size(), 2u);
    EXPECT_EQ(f.commands[0], "create ZObjProbe \"*pos 1 2 3\"as Door");
    // The script passed 0 as the name, so the command has no "as" part and the object stays
    // unnamed.
    EXPECT_EQ(f.commands[1], "create ZObjProbe \"*unnamed\"");
    ProbeObject* door = Probe(f, "Door");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->createArgs, "*pos 1 2 3");
    // Comparing the whole log also proves that the message came exactly once.
    EXPECT_EQ(door->log, std::vector<std::string>{"열기|fast"});
    EXPECT_EQ(f.world.Objects().First() != nullptr, true);

    // A second Load replaces the script but keeps the world, so Door is still there to delete and
    // the command list goes on growing.
    f.Load("ScriptMain() { DeleteObject(\"Door\"); }");
    EXPECT_EQ(f.commands.back(), "delete Door");
    EXPECT_EQ(f.world.FindObject("Door"), nullptr); // names go at once, the object next frame
    // Carries out the pending deletion; door must not be used after this.
    f.world.Frame(0.0f, 0);
}

TEST(ScriptBuiltins, PositionsOfObjectsAndThePlayer) {
    ScriptFixture f;
    // The object has to exist before Load, since ScriptMain looks it up while Load is running.
    RunCommands(&f.world, "create ZObjProbe \"\"as 유저");
    f.Load("$p = 0; $c = 0; ScriptMain() { $p = GetObjPos(\"유저\"); $c = GetCameraInfo(); }");
    // The position is the last three of the probe's twelve matrix floats, handed to the script as
    // one string with six decimals, not as a vector.
    EXPECT_EQ(f.Global("$p"), "STRING 10.000000 20.000000 30.000000");
    // Identity rotation: position + 4.8 x row 0 - 4.8 x row 1 + 48 x row 2, in single
    // precision.
    EXPECT_EQ(f.Global("$c"), "STRING *matrix 1.000000 0.000000 0.000000 0.000000 1.000000 "
                              "0.000000 0.000000 0.000000 1.000000 *pos 14.799999 15.200001 "
                              "78.000000");
}

TEST(ScriptBuiltins, RandomDrawsFromTheWorldsSeededGenerator) {
    // The same seed gives the same numbers, so a replayed game takes the same branches.
    std::string first[2];
    // Each run has a world of its own, so the seed is the one thing the two share.
    for (int run = 0; run < 2; ++run) {
        ScriptFixture f;
        // Seeding must come before Load, because ScriptMain draws its numbers during it.
        f.world.Random().Seed(42);
        f.Load("$a = 0; $b = 0; ScriptMain() { $a = Random(); $b = Random(); }");
        first[run] = f.Global("$a") + " " + f.Global("$b");
        const int a = f.parser->FindGlobal("$a")->intValue;
        const int b = f.parser->FindGlobal("$b")->intValue;
        EXPECT_GE(a, 0);
        EXPECT_LE(a, 32767);
        EXPECT_GE(b, 0);
        EXPECT_LE(b, 32767);
    }
    EXPECT_EQ(first[0], first[1]);
}

TEST(ScriptBuiltins, KeyStatusComesFromTheActionSource) {
    ScriptFixture f;
    // The source is static, shared by all interpreters of the process, so it is installed before
    // the script asks and cleared at the end; otherwise later tests would see "Click" as 3.
    ZScriptParser::SetActionStateSource(
        [](const char* action) { return strcmp(action, "Click") == 0 ? 3 : 0; });
    f.Load("$a = 0; $b = 0; ScriptMain() { $a = GetKeyStatus(\"Click\"); $b = "
           "GetKeyStatus(\"Bag\"); }");
    EXPECT_EQ(f.Global("$a"), "INT 3");
    EXPECT_EQ(f.Global("$b"), "INT 0");
    ZScriptParser::SetActionStateSource(nullptr);
}

TEST(ScriptInterpreterObject, SaveRestoresStringAndIntegerGlobals) {
    ScriptFixture f;
    // One global of each kind, and $q, whose text holds quotes, semicolons and whole commands to
    // show that a saved value comes back as plain text. $lf becomes a global through the message
    // below, because its assignment in ScriptMain makes a mere local.
    f.Load("$s = \"hello world\"; $n = -12; $fl = 2.5; $v = Vec(1,2,3);\n"
           "$q = \"x\\\" \\\"; delete ScriptParser; message ScriptParser \\\"equal $n INT 666\";\n"
           "ScriptMain() { $lf = \"a\" + 'b'; }");
    // A line feed cannot be written in a literal; put one in through a message.
    f.parser->Message("equal", "$lf STRING line1\nline2");
    char buffer[4096];
    ZSaveText out(buffer, sizeof buffer);
    f.parser->Save(out, "ScriptParser");
    std::string saved = out.Text();
    // The create line has to open the text: saved state is replayed as commands, and the object
    // must exist before its globals can be set.
    EXPECT_EQ(saved.find("Create ZScriptParser \"\" as ScriptParser\n"), 0u) << saved;
    // Floats and vectors are left out of the saved text, so they read "none" after the restore.
    EXPECT_EQ(saved.find("$fl"), std::string::npos);
    EXPECT_EQ(saved.find("$v"), std::string::npos);

    ScriptFixture g;
    // The fixture has already made an interpreter under this name; it must go first so that the
    // saved create line can take the name over.
    RunCommands(&g.world, "delete ScriptParser");
    // The deletion is completed here, after which g.parser no longer points to a live object and
    // must not be followed.
    g.world.Frame(0.0f, 0);
    RunCommands(&g.world, saved.c_str());
    auto* restored = static_cast<ZScriptParser*>(g.world.FindObject("ScriptParser"));
    ASSERT_NE(restored, nullptr);
    ASSERT_NE(restored, g.parser);
    // The fixture's own Global reads through g.parser, so the restored interpreter needs its own
    // lookup.
    auto global = [&](const char* name) {
        ZScriptValue* v = restored->FindGlobal(name);
        return v ? Describe(*v) : std::string("none");
    };
    EXPECT_EQ(global("$s"), "STRING hello world");
    EXPECT_EQ(global("$n"), "INT -12");
    EXPECT_EQ(global("$fl"), "none");
    // The quotes of the hostile value became apostrophes: nothing of it ran as a command.
    EXPECT_EQ(global("$q"), "STRING x' '; delete ScriptParser; message ScriptParser 'equal $n "
                            "INT 666");
    // The line feed came back as a blank, so the value stayed on one line of the saved text.
    EXPECT_EQ(global("$lf"), "STRING line1 line2");
    // Another frame would complete a deletion that was still pending; the interpreter is found
    // afterwards, so none was.
    g.world.Frame(0.0f, 0);
    EXPECT_EQ(g.world.FindObject("ScriptParser"), restored);
}

TEST(ScriptInterpreterObject, EqualMessages) {
    struct Case {
        const char* args;
        const char* name;
        const char* expected;
    };
    // The argument is a name, a kind and a value. Blanks before a string are skipped and those
    // after it kept, as the first row shows. FLOAT is not read and leaves INT 0, too large an
    // integer stops at 2147483647, and a plain unknown name falls on the first global, as it does
    // in scripts.
    const Case cases[] = {
        {"$a STRING   two words ", "$a", "STRING two words "},
        {"$b INT 42", "$b", "INT 42"},
        {"$c FLOAT 2.5", "$c", "INT 0"},
        {"$d INT 99999999999", "$d", "INT 2147483647"},
        {"plain STRING x", "$WorkingFile", "STRING x"},
        {"$e STRING", "$e", "STRING "},
    };
    for (const Case& c : cases) {
        ScriptFixture f;
        // Even an empty script leaves $WorkingFile as the first global, which the "plain" row
        // relies on.
        f.Load("");
        // The message goes through the command text and not straight to Message, so quoting and
        // splitting are part of the test.
        RunCommands(&f.world,
                    (std::string("message ScriptParser \"equal ") + c.args + "\"").c_str());
        EXPECT_EQ(f.Global(c.name), c.expected) << c.args;
    }
}

class ScriptFiles : public ::testing::Test {
  protected:
    // The first world of the process mounts the pack of the folder it started in, for the life
    // of the process; these tests read only the files of their own folder.
    ScriptFiles() { ZUnmountPacks(); }
    // dir has to be declared before chdir, which is built from its path. Destruction runs in the
    // opposite order, chdir first.
    TempDir dir;
    ScopedChdir chdir{dir.Path()};
    void Write(const std::string& path, const std::string& text) {
        // A failed ASSERT returns from this function alone; the test goes on, marked as failed.
        ASSERT_TRUE(WriteFile(dir.File(path), text));
    }
};

TEST_F(ScriptFiles, StartScriptAndMissingStartScript) {
    {
        ScriptFixture f;
        // With no start script in the folder, the interpreter reports to the object called "main".
        // The probe takes that name here, so that the "exit" message ends up in its log.
        RunCommands(&f.world, "create ZObjProbe \"\"as main");
        f.parser->Message("초기화", "");
        EXPECT_EQ(Probe(f, "main")->log, std::vector<std::string>{"exit|"});
    }
    std::filesystem::create_directories(dir.File("data/script"));
    Write("data/script/_duskhall.scp", "$started = 0; ScriptMain() { $started = $WorkingFile; }");
    ScriptFixture f;
    RunCommands(&f.world, "message ScriptParser \"초기화\"");
    // $WorkingFile reads "DuskHall", without the underscore, lower case or extension of the file
    // that was loaded.
    EXPECT_EQ(f.Global("$started"), "STRING DuskHall");
}

TEST_F(ScriptFiles, ChangeScriptStopsTheCallingFunction) {
    // $after is the telltale: it turns 1 only if Process carries on after ChangeScript.
    Write("one.scp", "$kept = 1; $after = 0; $n = 0;\n"
                     "Process() { $n++; ChangeScript(\"two\"); $after = 1; }");
    Write("two.scp", "$kept = 2; $two = 0;\n"
                     "ScriptMain() { $two = $WorkingFile; }\n"
                     "Process() { $two = \"running\"; }");
    ScriptFixture f;
    f.Load("ScriptMain() { AddScriptFileList(\"one.scp\"); AddScriptFileList(\"two.scp\"); "
           "ChangeScript(\"one\"); }");
    EXPECT_EQ(f.parser->FileListCount(), 2);
    EXPECT_EQ(f.Global("$kept"), "INT 1");
    // Process counts $n to 1 and switches to "two", whose ScriptMain runs at once and sets $two to
    // "two". The rest of the calling function is given up, so $after stays 0.
    f.world.Frame(0.1f, 0);
    EXPECT_EQ(f.Global("$n"), "INT 1");
    EXPECT_EQ(f.Global("$after"), "INT 0");
    // The globals of the first script stay; the second's top level does not change them.
    EXPECT_EQ(f.Global("$kept"), "INT 1");
    EXPECT_EQ(f.Global("$two"), "STRING two");
    // This frame runs the Process of the second script. $n stays at 1, so the first script's
    // Process is no longer called.
    f.world.Frame(0.1f, 0);
    EXPECT_EQ(f.Global("$two"), "STRING running");
    EXPECT_EQ(f.Global("$n"), "INT 1");
}

TEST_F(ScriptFiles, ScriptThatLoadsItselfFromItsTopLevelEnds) {
    // The first statement loads the same file again, so each load would start another one before
    // it reached $count; the interpreter has to break this chain itself.
    Write("self.scp", "$x = ChangeScript(\"self\"); $count = 0; ScriptMain() { $count++; }");
    ScriptFixture f;
    f.Load("ScriptMain() { AddScriptFileList(\"self.scp\"); ChangeScript(\"self\"); }");
    EXPECT_EQ(f.parser->FrameDepth(), 0);
    // $count exists, so at least one of the loads got past its first statement.
    EXPECT_NE(f.Global("$count"), "none");
}

TEST_F(ScriptFiles, RunScriptFunctionOnBehalfOfAnObject) {
    std::filesystem::create_directories(dir.File("sub"));
    // $doorLoaded shows that the top level of a sub-script runs too. click writes to $file, $held
    // and $clicks, which the main script declares as globals so that the values outlast the call.
    Write("sub/door.scp", "$doorLoaded = 0;\n"
                          "click() { $file = $WorkingFile; SetObjValue(\"state\", \"open\");\n"
                          "  $held = GetObjValue(\"UserItem\"); SetObjName(\"문\");\n"
                          "  $clicks = $clicks + 1; }\n"
                          "off() { DeleteObject(\"\"); }");
    ScriptFixture f;
    f.Load("$ScriptFolder = \"sub/\"; $file = 0; $held = 0; $clicks = 0; Main() { }");
    RunCommands(&f.world, "create ZObjProbe \"\"as Door");
    RunCommands(&f.world, "create ZObjProbe \"\"as 유저");
    ProbeObject* door = Probe(f, "Door");
    ZScriptValue key;
    key.SetString("열쇠");
    // The value is put on 유저 and not on the door: GetObjValue("UserItem") reads the player's
    // variable even while the function runs for another object.
    Probe(f, "유저")->SetVariable("UserItem", key);

    // The text before the dot names the file, looked up under $ScriptFolder as sub/door.scp, and
    // the text after it names the function.
    f.parser->RunScriptFunction("door.click", door);
    EXPECT_EQ(f.Global("$file"), "STRING door");
    EXPECT_EQ(f.Global("$held"), "STRING 열쇠");
    EXPECT_EQ(f.Global("$doorLoaded"), "INT 0");
    ASSERT_NE(door->GetVariable("state"), nullptr);
    EXPECT_STREQ(door->GetVariable("state")->Text(), "open");
    EXPECT_EQ(f.world.FindObject("문"), door);
    // The interpreter's own functions are current again.
    EXPECT_GE(f.parser->FindFunction("Main"), 0);
    EXPECT_LT(f.parser->FindFunction("click"), 0);

    f.parser->RunScriptFunction("door.off", door);
    // An empty name makes DeleteObject act on the owner, which receives "끄기" first. The log can
    // still be read because the object lives until the next frame.
    EXPECT_EQ(door->log.back(), "끄기|");
    EXPECT_EQ(f.world.FindObject("Door"), nullptr);

    // A missing file does nothing; the cache keeps four texts and refills in turn.
    f.parser->RunScriptFunction("nothing.click", nullptr);
    for (const char* name : {"a", "b", "c", "d", "e"})
        Write(std::string("sub/") + name + ".scp", "f() { $clicks = $clicks + 1; }");
    // Five files are more than the cache holds, and a.f is called a second time at the end, so a
    // text that has been replaced must be loaded again correctly.
    for (const char* call : {"a.f", "b.f", "c.f", "d.f", "e.f", "a.f"})
        f.parser->RunScriptFunction(call, nullptr);
    // One count from door.click and six from this loop; the missing file added none.
    EXPECT_EQ(f.Global("$clicks"), "INT 7");
    f.world.Frame(0.0f, 0);
}

TEST_F(ScriptFiles, SubScriptsNestThroughObjects) {
    std::filesystem::create_directories(dir.File("sub"));
    // f marks the trace on both sides of its message to B, so the order of the nested call can be
    // read from the result: "a", then "b" from g, then "A".
    Write("sub/a.scp", "f() { $trace = $trace + \"a\"; SetObjValue(\"who\", \"A\");\n"
                       "  SendMessage(\"B\", \"스크립트실행\", \"b.g\");\n"
                       "  SetObjValue(\"after\", 1); $trace = $trace + \"A\"; }");
    Write("sub/b.scp", "g() { $trace = $trace + \"b\"; SetObjValue(\"who\", \"B\"); }");
    Write("sub/c.scp", "h() { ChangeScript(\"two\"); $trace = $trace + \"c\"; }");
    Write("two.scp", "$n = 0; Process() { $n++; }");
    ScriptFixture f;
    // The probes hand "스크립트실행" back to this interpreter, which makes one script run inside
    // another. It has to be set before the first such message.
    ProbeObject::runner = f.parser;
    f.Load("$ScriptFolder = \"sub/\"; $trace = \"\"; Main() { }");
    RunCommands(&f.world, "create ZObjProbe \"\"as A");
    RunCommands(&f.world, "create ZObjProbe \"\"as B");
    ProbeObject* a = Probe(f, "A");
    ProbeObject* b = Probe(f, "B");
    RunCommands(&f.world, "message A \"스크립트실행 a.f\"");
    EXPECT_EQ(f.Global("$trace"), "STRING abA");
    // Each function ran for its own object, and the outer owner came back after the inner call.
    EXPECT_STREQ(a->GetVariable("who")->Text(), "A");
    EXPECT_STREQ(b->GetVariable("who")->Text(), "B");
    // "after" is set once the inner call has returned, so finding it on A and not on B shows that
    // the owner was put back.
    EXPECT_NE(a->GetVariable("after"), nullptr);
    EXPECT_EQ(b->GetVariable("after"), nullptr);
    EXPECT_GE(f.parser->FindFunction("Main"), 0);

    // A script change inside a sub-script leaves the new script current afterwards.
    f.Load("$ScriptFolder = \"sub/\"; ScriptMain() { AddScriptFileList(\"two.scp\"); }");
    RunCommands(&f.world, "message A \"스크립트실행 c.h\"");
    // $trace kept its value through the second Load, and h stopped at ChangeScript before it could
    // add "c".
    EXPECT_EQ(f.Global("$trace"), "STRING abA");
    // Returning from the sub-script must not put back the functions that were current before it,
    // as it does after an ordinary call.
    EXPECT_GE(f.parser->FindFunction("Process"), 0);
    f.world.Frame(0.1f, 0);
    EXPECT_EQ(f.Global("$n"), "INT 1");
    // The pointer is static and would outlast the fixture that owns the interpreter.
    ProbeObject::runner = nullptr;
}

TEST_F(ScriptFiles, TopLevelThatRunsASubScriptKeepsLoading) {
    std::filesystem::create_directories(dir.File("sub"));
    Write("sub/d.scp", "$fromSub = 1; g() { }");
    ScriptFixture f;
    ProbeObject::runner = f.parser;
    RunCommands(&f.world, "create ZObjProbe \"\"as P");
    // The message interrupts the loading of this very text with another file's top level and
    // function. Reading must then resume at the right place.
    f.Load("$ScriptFolder = \"sub/\"; $kept = 1;\n"
           "$x = SendMessage(\"P\", \"스크립트실행\", \"d.g\");\n"
           "$kept = 2; $later = 3;\n");
    EXPECT_EQ(f.Global("$fromSub"), "INT 1");
    // The second assignment to $kept changes nothing, because a top-level statement does not alter
    // an existing global.
    EXPECT_EQ(f.Global("$kept"), "INT 1");
    // $later comes after the nested run, so its value proves that the outer text was read to the
    // end.
    EXPECT_EQ(f.Global("$later"), "INT 3");
    EXPECT_EQ(f.parser->LocalCount(), 0);
    ProbeObject::runner = nullptr;
}

TEST_F(ScriptFiles, BuiltinsThatNeedAnOwnerDoNothingWithoutOne) {
    ScriptFixture f;
    // ScriptMain runs for no object. GetObjValue then gives 0, which replaces the 5, and the other
    // calls leave the world as it was.
    f.Load("$v = 5; ScriptMain() { SetObjValue(\"a\", 1); $v = GetObjValue(\"a\"); "
           "DeleteObject(\"\"); SetObjName(\"x\"); SendMessage(\"\", \"열기\", \"\"); }");
    EXPECT_EQ(f.Global("$v"), "INT 0");
    // The empty name must not fall back to the interpreter itself.
    EXPECT_EQ(f.world.FindObject("ScriptParser"), f.parser);
    EXPECT_EQ(f.world.FindObject("x"), nullptr);
}

// Level object files.
using namespace ZLevelFile;

// Builds the bytes of a level file from front to back. Offsets and sizes come from the ZLevelFile
// constants, so padding is worked out from the same layout the loader uses, and calls must follow
// the order of the file: Header first, then each element with its payload right behind it.
struct ZedWriter {
    std::string bytes;
    // Copies the number as it lies in memory, so the file gets the byte order of the machine
    // running the test.
    void Int(int32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); }
    void Float(float v) { bytes.append(reinterpret_cast<const char*>(&v), 4); }
    void Zeros(size_t n) { bytes.append(n, '\0'); }
    void Text(const std::string& s, size_t field) {
        // A text as long as the field or longer fills it completely and leaves no ending zero,
        // which the test with 600-byte names makes use of.
        std::string t = s.substr(0, field);
        bytes += t;
        Zeros(field - t.size());
    }
    void Header(int32_t elements, int32_t records) {
        bytes += FileMagic;
        // The magic has taken the first four bytes, so this much padding puts the next number
        // exactly at CountOffset.
        Zeros(CountOffset - 4);
        Int(Version);
        Zeros(FileHeaderSize - CountOffset - 4);
        bytes += BlockMagic;
        Zeros(CountOffset - 4);
        Int(elements);
        Zeros(BlockHeaderSize - CountOffset - 4);
        // The second block header has no magic; it is zero apart from the record count at the same
        // offset.
        Zeros(CountOffset);
        Int(records);
        Zeros(BlockHeaderSize - CountOffset - 4);
        // The records are blank and stand between the headers and the first element, so the loader
        // must step over them.
        Zeros(RecordSize * static_cast<size_t>(records));
    }
    void Element(int32_t type, const std::string& text) {
        Zeros(ElementTypeOffset);
        Int(type);
        Text(text, ElementTextSize);
    }
    void Model(const std::string& path, const std::string& args, bool skip = false) {
        Element(ZLevelFile::Model, "");
        // Remembered so that the padding at the end can fill the payload to ModelSize, however
        // many bytes the fields above it took.
        size_t start = bytes.size();
        Text(path, ModelPathSize);
        Text(args, ModelArgsSize);
        // Position 1 2 3, rotation 0 90 0 and scale 1.5, as they reappear in the expected
        // commands.
        for (float v : {1.0f, 2.0f, 3.0f, 0.0f, 90.0f, 0.0f, 1.5f})
            Float(v);
        Int(skip ? 1 : 0);
        Zeros(ModelSize - (bytes.size() - start));
    }
};

TEST_F(ScriptFiles, LoadZedBuildsCommandsAndPoints) {
    ZedWriter z;
    z.Header(11, 2);
    z.Element(Unused1, "");
    // Elements of an unused type carry a payload as well; unless it is passed over in full, every
    // element after it would be read from the wrong place.
    z.Zeros(Unused1Size);
    z.Model("puppet/desk.pet", "");
    z.Model("puppet/StudentB_walk.pet", "*Init 2 *nogravity");
    z.Model("puppet/괘종시계.pet", "*AlignBox");
    z.Model("puppet/사다리.pet", "", false);
    z.Model("puppet/skipped.pet", "", true);
    // The quote in the arguments would end the quoted part of the create command, so the element
    // is refused as a whole and yields no command.
    z.Model("puppet/evil.pet", "x\" ; delete ScriptParser ; \"");
    z.Element(Unused3, "");
    z.Zeros(Unused3Size);
    z.Element(EventArea, "*script area.Enter");
    for (float v : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f})
        z.Float(v);
    z.Element(NamedPoint, "Spawn");
    for (float v : {5.0f, 6.0f, 7.0f})
        z.Float(v);
    z.Element(9, "unknown");
    z.Element(NamedPoint, "AfterUnknown");
    z.Zeros(NamedPointSize);
    Write("level.zed", z.bytes);

    ScriptFixture f;
    // The point is stored as "Spawn" and asked for as "spawn": the lookup ignores letter case.
    f.Load("$p = 0; $q = 0; ScriptMain() { LoadZed(\"level.zed\"); $p = FindPoint(\"spawn\"); $q "
           "= FindPoint(\"AfterUnknown\"); }");
    // The script name is the file name without folder and extension, so puppet/desk.pet gives
    // desk.Init, and "*Init 2" turns the ending into Init2. The file name also affects the class:
    // 괘종시계 becomes a ZObjWallClock and StudentB_walk a ZObjNPC. The skipped and the refused model
    // have no line here, and the point is stored without a command.
    const std::vector<std::string> expected = {
        "Create ZObjStaticBody \"*pos 1.000000 2.000000 3.000000 *rot 0.000000 90.000000 "
        "0.000000 *scale 1.500000 *script desk.Init *pet data/puppet/puppet/desk.pet\"",
        "Create ZObjNPC \"*pos 1.000000 2.000000 3.000000 *rot 0.000000 90.000000 0.000000 "
        "*script StudentB_walk.Init2 *pet data/puppet/puppet/StudentB_walk.pet \"",
        "Create ZObjWallClock \"*pos 1.000000 2.000000 3.000000 *rot 0.000000 90.000000 "
        "0.000000 *scale 1.500000 *type 0 *script 괘종시계.Init *pet "
        "data/puppet/puppet/괘종시계.pet *alignbox\"",
        "Create ZObjStaticBody \"*pos 1.000000 2.000000 3.000000 *rot 0.000000 90.000000 "
        "0.000000 *scale 1.500000 *script 사다리.Init *pet data/puppet/puppet/사다리.pet "
        "*gravity\"",
        "Create ZObjEventArea \"*area 0.000000 0.000000 0.000000 1.000000 1.000000 1.000000 "
        "*script area.Enter\"",
    };
    EXPECT_EQ(f.commands, expected);
    EXPECT_EQ(f.parser->ZedElementsRefused(), 1);
    EXPECT_EQ(f.Global("$p"), "VECTOR 5,6,7");
    EXPECT_EQ(f.Global("$q"), "INT 0"); // reading stopped at the unknown element
    EXPECT_EQ(f.world.FindObject("ScriptParser"), f.parser);
}

TEST_F(ScriptFiles, LoadZedRefusesBadFiles) {
    // A well-formed file with one model. The damaged copies below are made from it, each with a
    // single defect, so that a command in the list would show which defect went unnoticed.
    ZedWriter good;
    good.Header(1, 0);
    good.Model("puppet/desk.pet", "");
    std::string wrongVersion = good.bytes;
    // Changes the first byte of the version number.
    wrongVersion[CountOffset] = 99;
    std::string wrongBlock = good.bytes;
    // The first block begins right after the file header, so this breaks its magic.
    wrongBlock[FileHeaderSize] = 'X';
    const std::string files[] = {
        "",
        "ZEDH",
        wrongVersion,
        wrongBlock,
        good.bytes.substr(0, good.bytes.size() - 1), // payload cut short
        good.bytes.substr(0,
                          FileHeaderSize + 2 * BlockHeaderSize + 100), // element header cut short
    };
    for (const std::string& bytes : files) {
        Write("bad.zed", bytes);
        ScriptFixture f;
        f.Load("ScriptMain() { LoadZed(\"bad.zed\"); LoadZed(\"missing.zed\"); }");
        // The model must not be created in part, and a missing file is passed over in the same
        // way.
        EXPECT_TRUE(f.commands.empty()) << bytes.size();
    }
    // Unterminated texts stay inside their fields; 101 points at most.
    ZedWriter z;
    z.Header(120, 0);
    for (int i = 0; i < 120; ++i) {
        // 600 bytes are offered for the text, and Text cuts them to the field, which then has no
        // ending zero.
        z.Element(NamedPoint, std::string(600, 'p'));
        z.Zeros(NamedPointSize);
    }
    Write("points.zed", z.bytes);
    ScriptFixture f;
    f.Load("ScriptMain() { LoadZed(\"points.zed\"); }");
    EXPECT_EQ(f.parser->PointCount(), ZScriptParser::kMaxPoints);
    // Point names are cut to 31 bytes, like the names of variables.
    EXPECT_EQ(std::string(f.parser->Point(0).name), std::string(31, 'p'));
}

TEST_F(ScriptFiles, ScprunPrintsGlobalsAndCommands) {
    // Each kind of value appears once, and Helper is a second interpreter, so that its globals can
    // be told from those of the main script.
    Write("demo.scp", "$n = 0; $f = 2.5; $v = Vec(1, 2.5, -3); $s = \"text\";\n"
                      "ScriptMain() {\n"
                      "  LoadObject(\"ZScriptParser\", \"Helper\", \"\");\n"
                      "  SendMessage(\"Helper\", \"equal\", \"$x INT 5\");\n"
                      "  DeleteObject(\"Helper\");\n"
                      "}\n"
                      "Process() { $n++; }\n");
    // Runs the built tool as a separate process in the test folder, with its output sent to a file
    // there.
    std::string command =
        dusk::test::BinDir() + "/scprun demo.scp --updates 3 --commands > out.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Commands come first, marked with ">", then the globals in the order they were made. The
    // message to Helper is no command and is not listed, and its $x is Helper's own global, so it
    // is missing too. $n is 3 after three updates.
    EXPECT_EQ(dusk::test::ReadFile(dir.File("out.txt")), "> create ZScriptParser \"\"as Helper\n"
                                                         "> delete Helper\n"
                                                         "$WorkingFile\tSTRING\tdemo.scp\n"
                                                         "$n\tINT\t3\n"
                                                         "$f\tFLOAT\t2.5\n"
                                                         "$v\tVECTOR\t1,2.5,-3\n"
                                                         "$s\tSTRING\ttext\n");
    // A script that cannot be opened must show in the exit status, so that a calling shell notices
    // it.
    EXPECT_NE(std::system((dusk::test::BinDir() + "/scprun missing.scp 2>/dev/null").c_str()), 0);
}

} // namespace
