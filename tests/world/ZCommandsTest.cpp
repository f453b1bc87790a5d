/*
 * Runs command texts against a world and checks what they did, then tests the tokenizer and the
 * verb table directly. The world creates objects through registered prototypes: the TestObj ones
 * hand their journal on to what they create, so a test can compare the recorded calls with the
 * expected ones or look objects up by name. Small local classes stand in where an object has to
 * misbehave while a text is still running.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <set>
#include <string>

#include "WorldTestObjects.h"
#include "foundation/ZList.h"
#include "world/ZCommands.h"
#include "world/ZVerbTable.h"
#include "world/ZWorld.h"

namespace {

using dusk::test::Journal;
using dusk::test::TestObj;

class CommandsTest : public ::testing::Test {
  protected:
    // The registered objects are prototypes: a create command ends up in TestObj::Create, which
    // makes a fresh object with the same journal. Their own tag, "proto", keeps them apart from
    // created objects in the journal.
    void SetUp() override {
        ZFillVerbTable();
        world.RegisterClass(new TestObj(&journal, "proto"), "ZObjFlash");
        world.RegisterClass(new TestObj(&journal, "proto"), "ZScriptParser");
    }
    // The cast is unchecked, so ask only for names given to TestObj objects. A name that is not
    // found stays null.
    TestObj* Named(const char* name) { return static_cast<TestObj*>(world.FindObject(name)); }

    // The journal is declared before the world and so destroyed after it; a TestObj that dies with
    // the world can still write its last line.
    Journal journal;
    ZWorld world;
};

// The closing quote alone ends the argument, so "as" is recognised without a space before it.
// Empty arguments hold no *tag, which is why the journal shows the default "obj".
TEST_F(CommandsTest, EmptyQuotedArgumentThenAsRightAfterTheQuote) {
    RunCommands(&world, "create ZScriptParser \"\"as ScriptParser");
    TestObj* o = Named("ScriptParser");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->lastArgs, "");
    EXPECT_TRUE(journal.Has("obj.attach")); // attached at once
}

TEST_F(CommandsTest, CreateNameMessageAndDeleteWithKoreanNames) {
    RunCommands(&world, "Create ZObjFlash \"*tag flash\" as 수위후라시\r\n"
                        "Message 수위후라시 \"켜기\"\n");
    TestObj* o = Named("수위후라시");
    ASSERT_NE(o, nullptr);
    // The message had a verb and no further text, so nothing follows the bar.
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"flash.attach", "flash.message 켜기|"}));
    RunCommands(&world, "delete 수위후라시");
    // Deleting by command has two stages: the name is gone at once, but the object lives on until
    // the next Frame destroys it.
    EXPECT_EQ(Named("수위후라시"), nullptr);
    EXPECT_FALSE(journal.Has("flash.destroyed"));
    world.Frame(0.0f, 0);
    EXPECT_TRUE(journal.Has("flash.destroyed"));
}

// Each row compares the whole journal, so an extra call fails as well as a missing one. With "say
// hi  there" the spaces after the verb are dropped and the inner ones kept. In the unterminated
// row the quote swallows "as u" too: the object is created with tag "u" but never named. The
// unquoted row takes just "*flags" as the argument, leaving "as w" to work as a command.
TEST_F(CommandsTest, CommandTable) {
    struct Case {
        const char* what;
        const char* text;
        std::vector<std::string> journal; // after the journal lines of attachments
        std::vector<const char*> named;   // names that must exist afterwards
        std::vector<const char*> unnamed; // names that must not
    } cases[] = {
        {"unknown class, then as", "create Nothing \"*tag x\" as ghost", {}, {}, {"ghost"}},
        {"message to nobody continues",
         "message nobody \"turn 1\" create ZObjFlash \"*tag a\" as a",
         {"a.attach"},
         {"a"},
         {}},
        {"verb and argument text",
         "create ZObjFlash \"*tag t\" as t message t \"turn turn 3\"",
         {"t.attach", "t.message turn|turn 3"},
         {"t"},
         {}},
        {"keywords ignore case",
         "CREATE ZObjFlash \"*tag k\" AS k MESSAGE k \"say  hi  there\"",
         {"k.attach", "k.message say|hi  there"},
         {"k"},
         {}},
        {"class names are exact", "create zobjflash \"*tag x\" as x", {}, {}, {"x"}},
        {"non-keywords are skipped",
         "hello \"quoted words\" create ZObjFlash \"*tag s\" as s",
         {"s.attach"},
         {"s"},
         {}},
        {"unterminated quote ends at the end",
         "create ZObjFlash \"*tag u as u",
         {"u.attach"},
         {},
         {"u"}},
        {"as with nothing created", "as orphan", {}, {}, {"orphan"}},
        {"empty quoted token does not end the run",
         "\"\" create ZObjFlash \"*tag e\" as e",
         {"e.attach"},
         {"e"},
         {}},
        {"control bytes separate",
         "create\x01ZObjFlash\x1f\"*tag c\"\tas\x0b"
         "c",
         {"c.attach"},
         {"c"},
         {}},
        {"unquoted argument text", "create ZObjFlash *flags as w", {"obj.attach"}, {"w"}, {}},
    };
    for (const Case& c : cases) {
        // A journal and world per row keep names and lines of one case out of the next; the
        // journal again comes first so that it outlives the world.
        Journal local;
        ZWorld w;
        w.RegisterClass(new TestObj(&local, "proto"), "ZObjFlash");
        RunCommands(&w, c.text);
        EXPECT_EQ(local.lines, c.journal) << c.what;
        for (const char* n : c.named)
            EXPECT_NE(w.FindObject(n), nullptr) << c.what << ": " << n;
        for (const char* n : c.unnamed)
            EXPECT_EQ(w.FindObject(n), nullptr) << c.what << ": " << n;
    }
}

TEST_F(CommandsTest, TwoDeletesInOneText) {
    RunCommands(&world, "create ZObjFlash \"*tag a\" as a create ZObjFlash \"*tag b\" as b");
    // The first delete must not end the run or upset the second, although neither object has been
    // destroyed yet when both names are gone.
    RunCommands(&world, "delete a delete b");
    EXPECT_EQ(Named("a"), nullptr);
    EXPECT_EQ(Named("b"), nullptr);
    world.Frame(0.0f, 0);
    EXPECT_TRUE(journal.Has("a.destroyed"));
    EXPECT_TRUE(journal.Has("b.destroyed"));
}

TEST_F(CommandsTest, AsAfterTheCreatedObjectWasDestroyedNamesNothing) {
    // A message handler may destroy the object just made; "as" must not name a dead object.
    class SelfDestroyer : public ZObjBase {
      public:
        ZObjBase* Create(const char*) override { return new SelfDestroyer; }
        int32_t Message(const char*, const char*) override {
            // The object may no longer exist after this call, so nothing below it may touch a
            // member.
            World()->DeleteObject(this, true);
            return 0;
        }
    };
    world.RegisterClass(new SelfDestroyer, "Self");
    // "as first" names the object, the message destroys it, and "as again" then refers to an
    // object that has gone. Both names must come back empty.
    RunCommands(&world, "create Self \"\" as first message first \"go\" as again");
    EXPECT_EQ(world.FindObject("first"), nullptr);
    EXPECT_EQ(world.FindObject("again"), nullptr);
}

// Here the object goes even earlier, while the create command is still attaching it, so "as" has
// nothing to name from the start.
TEST_F(CommandsTest, AnObjectGoneOnAttachIsNotNamed) {
    class Refuser : public ZObjBase {
      public:
        ZObjBase* Create(const char*) override { return new Refuser; }
        void OnAttach() override { World()->DeleteObject(this, true); }
    };
    world.RegisterClass(new Refuser, "Refuser");
    RunCommands(&world, "create Refuser \"\" as gone");
    EXPECT_EQ(world.FindObject("gone"), nullptr);
}

TEST_F(CommandsTest, TheTextIsCopiedBeforeItRuns) {
    // The handler overwrites the caller's buffer; the rest of the run still sees the original.
    static char buffer[128];
    // A local class cannot use the automatic variables of the function around it, so the buffer it
    // overwrites has to be static.
    class Scribbler : public ZObjBase {
      public:
        ZObjBase* Create(const char*) override { return new Scribbler; }
        int32_t Message(const char*, const char*) override {
            // The last byte is left alone and stays zero, so the buffer is still a terminated
            // string after the overwrite.
            std::memset(buffer, 'x', sizeof buffer - 1);
            return 0;
        }
    };
    world.RegisterClass(new Scribbler, "Scribbler");
    std::strcpy(buffer, "create Scribbler \"\" as s message s \"go\" create ZObjFlash "
                        "\"*tag later\" as later");
    RunCommands(&world, buffer);
    EXPECT_NE(world.FindObject("later"), nullptr);
}

TEST_F(CommandsTest, TextsEndingRightAtTheTerminator) {
    // Each of these ends inside a token; the run must stop at the terminator.
    const char* texts[] = {"create",
                           "create ZObjFlash",
                           "create ZObjFlash \"",
                           "message",
                           "message x",
                           "as",
                           "delete",
                           "delay",
                           "\"",
                           "\"abc",
                           "x"};
    for (const char* t : texts) {
        size_t n = std::strlen(t);
        char* exact = new char[n + 1]; // exactly sized so that the sanitizer sees any overrun
        // The terminator is copied too and is the last byte of the block, so reading one byte
        // further leaves the allocation.
        std::memcpy(exact, t, n + 1);
        RunCommands(&world, exact);
        delete[] exact;
    }
}

TEST_F(CommandsTest, DelayIsBoundedByTheWorldLimit) {
    world.SetDelayLimit(5);
    auto t0 = std::chrono::steady_clock::now();
    // The three delays are a number too large for 32 bits, a negative one and a word that is no
    // number; together they must finish within the two seconds allowed below.
    RunCommands(&world, "delay 999999999999 delay -4 delay abc");
    auto elapsed = std::chrono::steady_clock::now() - t0;
    EXPECT_LT(elapsed, std::chrono::seconds(2));
}

// The argument is 405 bytes long and 255 arrive. The rest is skipped with its token instead of
// being read as commands, since "as long" still names the object.
TEST_F(CommandsTest, LongTokensAreCut) {
    std::string args = "*tag " + std::string(400, 'q');
    std::string text = "create ZObjFlash \"" + args + "\" as long";
    RunCommands(&world, text.c_str());
    TestObj* o = Named("long");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->lastArgs.size(), 255u);
}

// After a plain token the returned position is the separator or the terminator. After a quoted one
// it is the closing quote itself: in "a b" with its quotes that is offset 4, so stepping over the
// quote is left to the caller.
TEST(NextTokenTest, Tokens) {
    struct Case {
        const char* text;
        const char* token;
        int after; // offset of the returned position
    } cases[] = {{"  abc def", "abc", 5},
                 {"\"a b\" c", "a b", 4},
                 {"\"open", "open", 5},
                 {"", "", 0},
                 {"   ", "", 3},
                 {"x", "x", 1},
                 {"\xB0\xA1\xB3\xAA z", "\xB0\xA1\xB3\xAA", 4}};
    for (const Case& c : cases) {
        char token[64];
        const char* p = NextToken(c.text, token, sizeof token);
        EXPECT_STREQ(token, c.token) << c.text;
        EXPECT_EQ(p - c.text, c.after) << c.text;
    }
    char small[4];
    // Three bytes fit beside the terminator, but the third would be the first half of the second
    // character, so it is dropped.
    NextToken("\xB0\xA1\xB3\xAA", small, sizeof small); // two characters, room for one
    EXPECT_STREQ(small, "\xB0\xA1");
}

// Verbs are compared exactly: "Play" is 12 while "play" is unknown. Both spellings of "savescene"
// answer 29 because code 29 has two entries. An unknown, empty or null verb gives 0, which is also
// the code of the first entry, so 0 alone does not prove a verb unknown.
TEST(VerbTableTest, CodesOfTheVerbs) {
    ZFillVerbTable();
    struct Case {
        const char* verb;
        int32_t code;
    } cases[] = {{"Play", 12},    {"연주", 12},     {"savescene", 29}, {"SAVESCENE", 29},
                 {"save", 0},     {"UNKNOWN", 0},   {"turn", 1},       {"쳐다보기", 7},
                 {"바라보기", 7}, {"말하기", 22},   {"대화", 22},      {"연주3d", 13},
                 {"Stop", 15},    {"연주멈춤", 15}, {"detached", 37},  {"아이콘", 86},
                 {"초기화", 41},  {"equal", 77},    {"play", 0},       {"", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(VerbCode(c.verb), c.code) << c.verb;
    EXPECT_EQ(VerbCode(nullptr), 0);
}

// The expected verbs are spelled as bytes, so the check does not depend on how this file's own
// literals are encoded. Index and code part ways further down the table: entry 71 has code 13 and
// entry 91 has code 86. The literal of entry 71 is split because "3d" would otherwise be read as
// part of the hex escape.
TEST(VerbTableTest, TheTableComesOutAsCp949Bytes) {
    ZFillVerbTable();
    struct Case {
        int index;
        const char* bytes;
        int32_t code;
    } cases[] = {
        {3, "\xC4\xB8\xC3\xE7", 3},           // capture
        {10, "\xC4\xD1\xB1\xE2", 10},         // turn on
        {12, "\xBF\xAC\xC1\xD6", 12},         // play
        {41, "\xC3\xCA\xB1\xE2\xC8\xAD", 41}, // initialise
        {71,
         "\xBF\xAC\xC1\xD6"
         "3d",
         13},                                 // play in 3D
        {91, "\xBE\xC6\xC0\xCC\xC4\xDC", 86}, // icon
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(kVerbEntries[c.index].verb, c.bytes) << c.index;
        EXPECT_EQ(kVerbEntries[c.index].code, c.code) << c.index;
    }
    // Every verb is distinct and every code from 0 to 86 but 42 is used.
    std::set<std::string> verbs;
    std::set<int32_t> codes;
    for (const ZVerbEntry& e : kVerbEntries) {
        verbs.insert(e.verb);
        codes.insert(e.code);
        // No character was replaced by a stand-in during the compile.
        EXPECT_EQ(std::strchr(e.verb, '?'), nullptr) << e.code;
    }
    // A set drops duplicates, so a repeated verb would lower this number. The codes are fewer, 86,
    // because six of them belong to two verbs each.
    EXPECT_EQ(verbs.size(), 92u);
    std::set<int32_t> expected;
    for (int32_t c = 0; c <= 86; ++c)
        if (c != 42)
            expected.insert(c);
    // Comparing whole sets catches a missing code as well as a stray one, such as 42.
    EXPECT_EQ(codes, expected);
    EXPECT_EQ(VerbCode("\xBE\xC6\xC0\xCC\xC4\xDC"), 86);
}

TEST(VerbTableTest, CodesByTheirPlaceInTheFillOrder) {
    // The codes of the fill order, as one list.
    const int32_t expected[kVerbCount] = {
        0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 15, 17, 18, 47, 52, 19, 20, 21, 22, 23,
        24, 25, 26, 27, 30, 31, 7,  32, 22, 34, 15, 12, 16, 35, 35, 36, 38, 39, 41, 43, 44, 45, 46,
        48, 49, 50, 51, 53, 54, 55, 57, 58, 59, 60, 61, 62, 63, 65, 66, 67, 37, 68, 64, 14, 69, 40,
        70, 71, 13, 72, 33, 73, 56, 74, 75, 29, 29, 28, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86};
    // This ties each code to its index, which the set comparison cannot do: two entries that
    // swapped codes would pass there and fail here.
    for (int i = 0; i < kVerbCount; ++i)
        EXPECT_EQ(kVerbEntries[i].code, expected[i]) << kVerbEntries[i].verb;
}

} // namespace
