/*
 * Runs small scripts through the interpreter and checks the globals they leave behind, since
 * locals are gone by the time Load returns. Tables of expressions and programs pin down the
 * language, odd results included; further tests fill the fixed tables, feed in broken or very deep
 * text and spend the step budget. Many of them also check that the frame and local counts are back
 * at zero, because a frame or local left over would take room from the next run.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ScriptFixture.h"

namespace {

// One row of the expression table; expected is in the form Describe gives, so the kind of the
// result is checked along with its value.
struct ExprCase {
    const char* expression;
    const char* expected;
};

// Each expression is assigned to a global inside "ScriptMain".
TEST(ScriptInterpreter, Expressions) {
    // The left operand settles the kind of integer arithmetic: in 7 / 2.9 the 2.9 is cut to 2,
    // which gives 3, where real division would give 2. An integer divided by zero keeps the
    // dividend, while 7.0 / 0 goes to infinity. A string counts as true even when empty, so !"" is
    // 0. Max looks at two arguments, which makes Max(1, 2, 3) 2. The "STRING test" rows read
    // $WorkingFile, the first global, which holds the name that Load passes in.
    const ExprCase cases[] = {
        {"1 + 2 * 3", "INT 7"},
        {"(1 + 2) * 3", "INT 9"},
        {"7 % 3", "INT 1"},
        {"-7 % 3", "INT -1"},
        {"7 / 2", "INT 3"},
        {"7 / 2.9", "INT 3"},
        {"5 / 0", "INT 5"},
        {"0 / 5", "INT 0"},
        {"7.0 / 0", "FLOAT inf"},
        {"\"3\" + 4", "STRING 34"},
        {"4 + \"3\"", "STRING 43"},
        {"\"abc\" == \"ABC\"", "INT 1"},
        {"1 == 1.0", "INT 1"},
        {"Vec(1,2,3) == Vec(1,2,3)", "INT 0"},
        {"Vec(1,2,0) / 2", "VECTOR 1,2,0"},
        {"Vec( 1.5, 2 , 3 ) + 1", "VECTOR 2.5,3,4"},
        {"3<=3", "INT 1"},
        {"2 > 3", "INT 0"},
        {"!0", "INT 1"},
        {"!\"\"", "INT 0"},
        {"- 4", "INT -4"},
        {"'A'", "INT 65"},
        {"TRUE + ON + OPEN + LOCK", "INT 4"},
        {"1 ? 10 : 20", "INT 10"},
        {"0 ? 10 : 20", "INT 20"},
        // "&&" takes a whole assignment expression on its right: 0 && (1 || 1).
        {"0 && 1 || 1", "INT 0"},
        {"1 && 2", "INT 1"},
        {"\"\" || 0", "INT 1"},
        // A plain name that is nothing reads the first global.
        {"NoSuchName", "STRING test"},
        {"True", "STRING test"},
        // Integer arithmetic wraps like 32-bit machine code and never traps.
        {"2147483647 + 1", "INT -2147483648"},
        {"(-2147483647 - 1) / -1", "INT -2147483648"},
        {"(-2147483647 - 1) % -1", "INT 0"},
        {"65536 * 65536", "INT 0"},
        {"99999999999", "INT 2147483647"},
        {"Min(1, \"s\")", "STRING s"},
        {"Min(2, 2.5)", "INT 2"},
        {"Max(3, 2.5)", "INT 3"},
        {"Max(1, 2, 3)", "INT 2"},
        {"\"a\\\"b\"", "STRING a\"b"},
        {"GetValue(\"$Other\")", "INT 42"},
        {"GetValue(\"$Missing\")", "STRING test"},
        {"GetDelta()", "FLOAT 0"},
        {"Random() >= 0 && Random() <= 32767", "INT 1"},
        {"FindPoint(\"nowhere\")", "INT 0"},
        {"GetObjPos(\"nobody\")", "INT 0"},
        {"GetCameraInfo()", "INT 0"},
        {"GetKeyStatus(\"Click\")", "INT 0"},
        {"GetObjValue(\"x\")", "INT 0"},
    };
    for (const ExprCase& c : cases) {
        // Each row needs its own world: globals outlive a load and a top-level assignment leaves
        // an existing one alone, so a shared fixture would carry $r over from the row before.
        ScriptFixture f;
        // $Other and $r are made at the top level to be globals. Had $r first appeared inside
        // ScriptMain, it would be a local and read "none" afterwards.
        f.Load(std::string("$Other = 42; $r = 0;\nScriptMain() { $r = ") + c.expression + "; }");
        EXPECT_EQ(f.Global("$r"), c.expected) << c.expression;
    }
}

// A script with the globals to check once it has run; "none" as the expected text demands that the
// name does not exist.
struct ProgramCase {
    const char* name;
    const char* script;
    std::vector<std::pair<const char*, const char*>> globals;
};

TEST(ScriptInterpreter, Statements) {
    // Some results need tracing. "while with continue" skips 2 and adds 1 + 3 + 4 + 5 = 13. In "a
    // function without return" the call Max(7, 1) leaves 7 as the last result, and F adds nothing
    // of its own, so $r becomes 7. With eleven arguments Param10 is 10, but Param11 was dropped
    // and reads as an unknown name, hence the first global: 10 joined with "test" gives "10test".
    // In "line feeds" $c is first assigned inside ScriptMain, so it is a local and ends as "none".
    const ProgramCase cases[] = {
        {"while false at first never runs",
         "$a = 0; ScriptMain() { while (0) { $a = 1; } $a = $a + 10; }",
         {{"$a", "INT 10"}}},
        {"while with break",
         "$w = 0; ScriptMain() { while (1) { $w++; if ($w == 3) { break; } } }",
         {{"$w", "INT 3"}}},
        {"while with continue",
         "$w = 0; $s = 0; ScriptMain() { while ($w < 5) { $w++; if ($w == 2) { continue; } "
         "$s += $w; } }",
         {{"$s", "INT 13"}}},
        {"for loop",
         "$c = 0; ScriptMain() { for ($i = 0; $i < 10; $i++) { $c += $i; } }",
         {{"$c", "INT 45"}}},
        {"for with continue runs the step",
         "$c = 0; ScriptMain() { for ($i = 0; $i < 5; $i++) { if ($i == 1) { continue; } $c++; } }",
         {{"$c", "INT 4"}}},
        {"for with break",
         "$c = 0; ScriptMain() { for ($i = 0; $i < 5; $i++) { break; } $c = 7; }",
         {{"$c", "INT 7"}}},
        {"do while", "$d = 0; ScriptMain() { do { $d++; } while ($d < 4); }", {{"$d", "INT 4"}}},
        {"do runs once on a false condition",
         "$d = 0; ScriptMain() { do { $d++; } while (0); }",
         {{"$d", "INT 1"}}},
        {"do with break",
         "$d = 0; ScriptMain() { do { $d++; break; } while (1); $d += 10; }",
         {{"$d", "INT 11"}}},
        {"if else chain",
         "$a = 0; $b = 0; $c = 0; ScriptMain() { $x = 2; if ($x == 1) { $a = 1; } else if ($x == "
         "2) { $b = 1; } else { $c = 1; } if ($x == 9) { $a = 5; } else { $c = 5; } }",
         {{"$a", "INT 0"}, {"$b", "INT 1"}, {"$c", "INT 5"}}},
        {"switch falls through until break",
         "$s = \"\"; ScriptMain() { switch (3) { case 1: { $s = $s + \"1\"; } case 3: { $s = $s + "
         "\"3\"; } case 4: { $s = $s + \"4\"; break; } case 5: { $s = $s + \"5\"; } } }",
         {{"$s", "STRING 34"}}},
        {"switch default runs and leaves",
         "$s = \"\"; ScriptMain() { switch (9) { case 1: { $s = \"1\"; } default: { $s = $s + "
         "\"d\"; } case 9: { $s = $s + \"9\"; } } }",
         {{"$s", "STRING d"}}},
        {"switch with no match and no default does nothing",
         "$s = 1; ScriptMain() { switch (9) { case 1: { $s = 2; } } $s = $s + 10; }",
         {{"$s", "INT 11"}}},
        // Cases compare by the inequality test: a string and a number are never "different".
        {"switch case of another kind matches",
         "$s = 0; ScriptMain() { switch (5) { case \"abc\": { $s = 1; break; } case 5: { $s = 2; "
         "} } }",
         {{"$s", "INT 1"}}},
        {"function arguments and return",
         "$r = 0; Add3(a, b, c, d) { return Param1 + Param2 + Param3; } ScriptMain() { $r = "
         "Add3(1, 2, 3); }",
         {{"$r", "INT 6"}}},
        {"recursion",
         "$r = 0; Fib() { if (Param1 < 2) { return Param1; } return Fib(Param1 - 1) "
         "+ Fib(Param1 - 2); } ScriptMain() { $r = Fib(15); }",
         {{"$r", "INT 610"}}},
        {"a function without return leaves the result as it was",
         "$r = 0; F() { $z = 1; } ScriptMain() { Max(7, 1); $r = F(); }",
         {{"$r", "INT 7"}}},
        {"x++ as a value is the new value",
         "$r = 0; $x = 5; ScriptMain() { $r = $x++; }",
         {{"$r", "INT 6"}, {"$x", "INT 6"}}},
        {"x-- and compound assignment",
         "$x = 5; $y = 7; $z = 2; ScriptMain() { $x--; $y %= 4; $z *= 3; $z -= 1; $z /= 2; }",
         {{"$x", "INT 4"}, {"$y", "INT 3"}, {"$z", "INT 2"}}},
        {"locals vanish, static globals survive",
         "$seen = 0; F() { $local = 3; static $kept = 4; static $kept = 9; } ScriptMain() { F(); "
         "$seen = $local; }",
         {{"$local", "none"}, {"$kept", "INT 4"}, {"$seen", "INT 0"}}},
        {"a top-level statement does not re-initialise a global",
         "$g = 1; $g = 2, $h = 3; ScriptMain() { }",
         {{"$g", "INT 1"}, {"$h", "INT 3"}}},
        {"both sides of && are evaluated",
         "$n = 0; $r = 5; Inc() { $n++; return 1; } ScriptMain() { $r = 0 && Inc(); }",
         {{"$n", "INT 1"}, {"$r", "INT 0"}}},
        {"both branches of ?: are evaluated when the condition holds",
         "$n = 0; $r = 0; Inc() { $n++; return $n; } ScriptMain() { $r = 1 ? Inc() : Inc(); }",
         {{"$n", "INT 2"}, {"$r", "INT 1"}}},
        {"only the second branch runs when the condition fails",
         "$n = 0; $r = 0; Inc() { $n++; return $n; } ScriptMain() { $r = 0 ? Inc() : Inc(); }",
         {{"$n", "INT 1"}, {"$r", "INT 1"}}},
        {"the first of two definitions is found",
         "$r = 0; F() { return 1; } F() { return 2; } ScriptMain() { $r = F(); }",
         {{"$r", "INT 1"}}},
        {"GetValue through a name held in a variable",
         "$Count = 12; $Name = \"$Count\"; $r = 0; ScriptMain() { $r = GetValue($Name); }",
         {{"$r", "INT 12"}}},
        {"SetValue changes an existing global only",
         "$a = 1; ScriptMain() { SetValue(\"$A\", 5); SetValue(\"$b\", 6); }",
         {{"$a", "INT 5"}, {"$b", "none"}}},
        {"an assignment to a plain unknown name lands on the first global",
         "ScriptMain() { nothing = 5; }",
         {{"$WorkingFile", "INT 5"}}},
        {"names ignore letter case",
         "$Mixed = 1; scriptmain() { $MIXED = 2; }",
         {{"$mixed", "INT 2"}}},
        {"more than ten arguments: the extra ones are dropped",
         "$r = 0; F() { return Param10 + Param11; } ScriptMain() { $r = "
         "F(1,2,3,4,5,6,7,8,9,10,11); "
         "}",
         {{"$r", "STRING 10test"}}},
        {"a name followed by ( that is nothing reads as a variable",
         "$r = 0; ScriptMain() { Unknown(1); $r = 3; }",
         {{"$r", "INT 3"}}},
        // Scripts written with bare line feeds read like CRLF ones.
        {"line feeds end names and numbers",
         "$a = 1\n$b = 2\nScriptMain()\n{\n$c = 3\n}\n",
         {{"$a", "INT 1"}, {"$b", "INT 2"}, {"$c", "none"}}},
        {"CRLF",
         "$a = 1\r\n$b = 2\r\nScriptMain()\r\n{\r\n$a = $b\r\n}\r\n",
         {{"$a", "INT 2"}, {"$b", "INT 2"}}},
    };
    for (const ProgramCase& c : cases) {
        ScriptFixture f;
        f.Load(c.script);
        for (const auto& [name, expected] : c.globals)
            EXPECT_EQ(f.Global(name), expected) << c.name << ": " << name;
        // These three checks follow every program, because break, continue and return leave blocks
        // early and still have to release their locals and frames.
        EXPECT_FALSE(f.parser->StepBudgetExhausted()) << c.name;
        EXPECT_EQ(f.parser->LocalCount(), 0) << c.name;
        EXPECT_EQ(f.parser->FrameDepth(), 0) << c.name;
    }
}

TEST(ScriptInterpreter, ProcessRunsEveryUpdateWithThePreviousDelta) {
    ScriptFixture f;
    f.Load("$n = 0; $d = 0.0; Process() { $n++; $d = GetDelta(); }");
    // Load itself sets the flag on finding "Process", before a frame has run.
    EXPECT_TRUE(f.parser->Flags() & kFlagUpdate);
    // GetDelta lags one frame behind: this run of Process reads 0, and the next one reads the 0.25
    // passed here although its own delta is 0.5.
    f.world.Frame(0.25f, 0);
    EXPECT_EQ(f.Global("$d"), "FLOAT 0");
    f.world.Frame(0.5f, 0);
    EXPECT_EQ(f.Global("$n"), "INT 2");
    EXPECT_EQ(f.Global("$d"), "FLOAT 0.25");
    // A script without "Process" leaves the update list.
    f.Load("ScriptMain() { }");
    EXPECT_FALSE(f.parser->Flags() & kFlagUpdate);
}

TEST(ScriptInterpreter, DeepRecursionStopsAtTheFrameBound) {
    ScriptFixture f;
    // ScriptMain is the first frame; calls past the hundredth frame are not entered.
    f.Load("$depth = 0; Deep() { $depth++; Deep(); } ScriptMain() { Deep(); }");
    // A hundred frames less the one ScriptMain holds leaves 99 entries into Deep, each adding one.
    // The refused call returns to its caller, so the whole chain unwinds and the depth ends at
    // zero.
    EXPECT_EQ(f.Global("$depth"), "INT 99");
    EXPECT_EQ(f.parser->FrameDepth(), 0);
}

TEST(ScriptInterpreter, LocalsPastTheBoundAreNotStored) {
    ScriptFixture f;
    std::string body;
    // Each name is new inside ScriptMain and so asks for a local slot. The 250 names are more than
    // the table holds, yet $l199 must still be among those stored.
    for (int i = 0; i < 250; ++i)
        body += "$l" + std::to_string(i) + " = " + std::to_string(i) + "; ";
    // With the local table full a call is not entered (its value is 0).
    f.Load("$r = 9; $q = 9; One() { return 1; } ScriptMain() { " + body +
           "$r = $l199; $q = One(5); }");
    EXPECT_EQ(f.Global("$r"), "INT 199");
    // $q started at 9 and One would return 1, so a 0 shows both that the function was not entered
    // and that the assignment still took place.
    EXPECT_EQ(f.Global("$q"), "INT 0");
    EXPECT_EQ(f.parser->LocalCount(), 0);
}

TEST(ScriptInterpreter, GlobalsPastTheBoundAreIgnored) {
    ScriptFixture f;
    std::string top;
    // $WorkingFile holds the first slot, which makes $g198 the 200th global. Assignments that come
    // after the table is full are dropped without ending the load.
    for (int i = 0; i < 260; ++i)
        top += "$g" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    f.Load(top);
    EXPECT_EQ(f.parser->GlobalCount(), ZScriptParser::kMaxGlobals);
    EXPECT_EQ(f.Global("$g198"), "INT 198");
    EXPECT_EQ(f.Global("$g250"), "none");
}

TEST(ScriptInterpreter, FunctionTableIsBounded) {
    ScriptFixture f;
    std::string text;
    // 150 definitions are more than the table takes; the surplus is left out and the count rests
    // at the bound.
    for (int i = 0; i < 150; ++i)
        text += "F" + std::to_string(i) + "() { }\n";
    f.Load(text);
    EXPECT_EQ(f.parser->FunctionCount(), ZScriptParser::kMaxFunctions);
}

// Malformed text never crashes and never makes the interpreter loop by itself.
TEST(ScriptInterpreter, MalformedTextEnds) {
    // The rows break off inside each kind of statement, or put tokens where none belong. The long
    // generated ones aim at nesting: 100000 opening parentheses, minus signs or braces would use
    // up the native stack if each level cost one more recursive call without a limit.
    const std::string cases[] = {
        "ScriptMain() { $a = (((((",
        "ScriptMain() { if (",
        "ScriptMain() { if (1) { $a = 1; ",
        "ScriptMain() { switch (1) { case",
        "ScriptMain() { switch (1) { case 1: { $a = 1; ",
        "ScriptMain() { for (",
        "ScriptMain() { for ($i = 0; $i < 3",
        "ScriptMain() { do { $a = 1; ",
        "ScriptMain() { $a = \"open",
        "ScriptMain() { $a = Vec(1,2",
        "ScriptMain() { $a = 1 ? 2",
        "ScriptMain() { $a = Max(1, ",
        "ScriptMain( { $a = 1; }",
        "ScriptMain() } } } { { {",
        "ScriptMain() { ) ) ] : ? , ; ' }",
        "ScriptMain() { $a = '",
        "ScriptMain() { else case default break continue }",
        "ScriptMain() { return",
        "ScriptMain() { static }",
        "$a = $a = $a = $a",
        "\xB0\xA1\xFF\x80 ScriptMain() { $x = \xB0\xA1 + \x80; }",
        "ScriptMain() { $a = 1 + + + + + ; $b = - - - - ; $c = ! ! ! ; }",
        "ScriptMain() { $a = 99999999999999999999999999 * 1e99999; }",
        "/* ScriptMain() {",
        "ScriptMain() { switch (1) { default: { $a = 1; } } ",
        "F() { F() } ScriptMain() { F(); }",
        std::string(5000, '(') + "ScriptMain() { }",
        "ScriptMain() { $a = " + std::string(100000, '(') + " }",
        "ScriptMain() { $a = " + std::string(100000, '-') + "1; }",
        "ScriptMain() { " + std::string(100000, '{') + " }",
        "ScriptMain() { $a = " +
            [] {
                // Each round opens a call inside the argument list of the one before, so this
                // makes 5000 nested calls that are never closed.
                std::string s;
                for (int i = 0; i < 5000; ++i)
                    s += "Max(1, ";
                return s;
            }() +
            "2; }",
        "ScriptMain() { $a = 0 " +
            [] {
                // "&&" takes what follows it as its right side, so these 20000 operators nest to
                // the right instead of forming a flat chain.
                std::string s;
                for (int i = 0; i < 20000; ++i)
                    s += "&& 1 ";
                return s;
            }() +
            "; }",
    };
    for (const std::string& text : cases) {
        ScriptFixture f;
        // The budget is ten times the default. With that much room, the check below shows that
        // parsing ended of its own accord and was not cut off by the budget.
        f.Load(text, 50000000);
        // Some texts are 100000 bytes long, so a failure prints the first 80.
        EXPECT_FALSE(f.parser->StepBudgetExhausted()) << text.substr(0, 80);
        EXPECT_EQ(f.parser->FrameDepth(), 0) << text.substr(0, 80);
        EXPECT_EQ(f.parser->LocalCount(), 0) << text.substr(0, 80);
    }
}

TEST(ScriptInterpreter, StepBudgetStopsARunawayLoop) {
    ScriptFixture f;
    // The loop has no exit of its own, so the budget of 10000 steps is the one thing that can end
    // it.
    f.Load("$n = 0; ScriptMain() { while (1) { $n++; } }", 10000);
    EXPECT_TRUE(f.parser->StepBudgetExhausted());
    // Running out of budget must unwind the frames just as a normal return does.
    EXPECT_EQ(f.parser->FrameDepth(), 0);
    // The loop body did run before the stop; a script refused from the start would leave $n at 0.
    EXPECT_NE(f.Global("$n"), "INT 0");
}

// Joining texts moves their bytes, and those count against the budget as the tokens do: a loop
// that doubles a text at the bound runs a few rounds on a budget, not thousands.
TEST(ScriptInterpreter, StepBudgetCountsTheBytesThatJoinsMove) {
    ScriptFixture f;
    // Each round joins twice and so makes the text four times as long: 2 bytes, then 8, then 32,
    // until the bound stops it.
    f.Load("$t = \"ab\"; $n = 0; ScriptMain() { while (1) { $t += $t; $t = $t + $t; $n++; } }",
           100000);
    EXPECT_TRUE(f.parser->StepBudgetExhausted());
    const ZScriptValue* n = f.parser->FindGlobal("$n");
    // A fatal check, because the lines below read through the pointer.
    ASSERT_NE(n, nullptr);
    // Ten rounds reach the bound; 100000 steps at 64 bytes each move 6.4 MB more, three rounds.
    EXPECT_GE(n->intValue, 5);
    // The limits leave some slack around the estimate, so that a small change in the step cost of
    // a statement does not fail the test.
    EXPECT_LE(n->intValue, 15);
    EXPECT_LE(strlen(f.parser->FindGlobal("$t")->Text()), ZScriptParser::kMaxStringLength);
}

TEST(ScriptInterpreter, LongNamesAreCutTheSameWayEverywhere) {
    ScriptFixture f;
    // This name is 41 bytes long and sameStart 40. Both begin with "$" and thirty n's, which makes
    // 31 equal bytes, and they differ after that.
    std::string longName = "$" + std::string(40, 'n');
    std::string sameStart = "$" + std::string(30, 'n') + "different";
    f.Load(longName + " = 5; ScriptMain() { " + sameStart + " = " + longName + " + 1; }");
    // Both names keep their first 31 bytes, so they name one variable.
    EXPECT_EQ(f.parser->GlobalCount(), 2);
    // The lookup passes the uncut name, so FindGlobal has to cut it as the lexer's names are cut.
    // The value is 5 + 1, read and written through two spellings of one variable.
    EXPECT_EQ(f.Global(longName.c_str()), "INT 6");
    // Index 0 is $WorkingFile, so the first global of the script is at index 1.
    EXPECT_EQ(std::string(f.parser->Global(1).name), longName.substr(0, 31));
}

TEST(ScriptInterpreter, StringsStopGrowingAtTheBound) {
    ScriptFixture f;
    // Forty doublings would turn the 3 bytes of $t into about 3 TB, so the bound is reached long
    // before the loop ends. The unit of $t is one two-byte character and an "x", while $u is made
    // of single bytes.
    f.Load("$t = \"\xB0\xA1x\"; $u = \"y\"; ScriptMain() { for ($i = 0; $i < 40; $i++) { $t = $t + "
           "$t; "
           "$u += $u; } }");
    const ZScriptValue* t = f.parser->FindGlobal("$t");
    const ZScriptValue* u = f.parser->FindGlobal("$u");
    ASSERT_EQ(t->kind, ZScriptValue::String);
    EXPECT_LE(strlen(t->Text()), ZScriptParser::kMaxStringLength);
    // The bound may fall inside a two-byte character, so $t may stop a little short of it. $u has
    // no such character and must reach the bound exactly.
    EXPECT_GT(strlen(t->Text()), ZScriptParser::kMaxStringLength - 3);
    EXPECT_EQ(strlen(u->Text()), ZScriptParser::kMaxStringLength);
    // The cut never splits a two-byte character: the text still starts every 3 bytes with one.
    EXPECT_EQ(strlen(t->Text()) % 3, 0u);
}

TEST(ScriptInterpreter, KoreanTextIsCp949) {
    // Verbs and names in the program's own literals are the bytes the data holds.
    EXPECT_STREQ("끄기", "\xB2\xF4\xB1\xE2");
    EXPECT_STREQ("유저", "\xC0\xAF\xC0\xFA");
    ScriptFixture f;
    // One side is spelled as bytes and the other as a literal, so the comparison made by the
    // script joins the two sources of text.
    f.Load("$r = 0; ScriptMain() { $r = \"\xC3\xCA\xB1\xE2\xC8\xAD\" == \"초기화\"; }");
    EXPECT_EQ(f.Global("$r"), "INT 1");
}

TEST(ScriptInterpreter, EvaluateUsesTheCurrentFunctions) {
    ScriptFixture f;
    f.Load("Twice() { return Param1 * 2; }");
    // Evaluate needs no ScriptMain: it calls a function left by the last Load, here with Param1 =
    // 21.
    EXPECT_EQ(Describe(f.parser->Evaluate("Twice(21)")), "INT 42");
    // Commas evaluate from left to right and the last value is the result.
    EXPECT_EQ(Describe(f.parser->Evaluate("1, 2, 3")), "INT 3");
}

} // namespace
