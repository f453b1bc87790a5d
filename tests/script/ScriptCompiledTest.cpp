#include <gtest/gtest.h>

#include <string>

#include "ScriptFixture.h"

// The compiled form must do exactly what running from the text does: each program runs
// compiled, from the token cache alone and straight from the text, and every global and every
// command issued must agree.

namespace {

enum class Mode { Compiled, Tokens, Text };

struct Outcome {
    std::string globals;
    std::string commands;
};

Outcome RunIn(const char* program, Mode mode) {
    ScriptFixture f;
    f.parser->SetTokenCacheEnabled(mode != Mode::Text);
    f.parser->SetCompiledEnabled(mode == Mode::Compiled);
    f.Load(program);
    f.world.Frame(1.0f / 60.0f, 0);
    Outcome o;
    for (int32_t i = 0; i < f.parser->GlobalCount(); ++i) {
        const ZScriptValue& v = f.parser->Global(i);
        o.globals += std::string(v.name) + "=" + Describe(v) + "\n";
    }
    for (const std::string& c : f.commands)
        o.commands += c + "\n";
    return o;
}

TEST(ScriptCompiled, AgreesWithTheTextWalk) {
    const char* const programs[] = {
        // Recursion, arguments, return values.
        "$r = 0; Fib() { if (Param1 < 2) { return Param1; } return Fib(Param1 - 1) + "
        "Fib(Param1 - 2); } ScriptMain() { $r = Fib(12); }",
        // Switch with fall-through, string cases, default.
        "$s = 0; ScriptMain() { for ($i = 0; $i < 7; $i++) { switch ($i % 4) { case 0: { $s += 1; "
        "} "
        "case 1: { $s += 3; break; } case \"2\": { $s -= 2; break; } default: { $s *= 2; } } } }",
        // do/while with continue, while with break, a for whose condition is empty.
        "$k = 0; $w = 9; $f = 0; ScriptMain() { do { $k++; if ($k == 2) { continue; } } while ($k "
        "< 5); "
        "while (1) { $w--; if ($w < 3) { break; } } for (;;) { $f = 1; } }",
        // Conditionals evaluate both branches when true; && and || evaluate both sides.
        "$n = 0; $c = 0; Bump() { $n++; return Param1; } ScriptMain() { $c = Bump(1) ? Bump(2) : "
        "Bump(3); $c = $c + (Bump(0) && Bump(1)) + (Bump(1) || Bump(0)); }",
        // Locals vanish with their call; static makes a global once.
        "$g = 0; F() { $local = 5; static $kept = 1; $kept = $kept + Param1; $g = $local; } "
        "ScriptMain() { F(2); F(3); $seen = $local; }",
        // Postfix on a variable and on a parenthesised value; compound assignments.
        "$a = 5; ScriptMain() { $b = $a++ + ($a)++; $a -= 2; $a *= 3; $a /= 2; $a %= 4; $t = "
        "\"x\"; "
        "$t += 3; $t = $t + 1.5 + Vec(1,0,2); }",
        // A function named without parentheses, a name that is nothing, a built-in by name.
        "$WorkingFile = \"w\"; $h = 0; H() { $h++; } ScriptMain() { H; H; $x = Nothing; $y = "
        "GetValue(\"$h\"); SetValue(\"$h\", 10); $z = Min(3, 2) + Max(1, 4); }",
        // Statements that do not end at ";" and stray tokens.
        "$q = 1; ScriptMain() { $q = 2 5; ; 7; else; $q = $q + 1 }",
        // Messages to objects and commands issued by built-ins.
        "ScriptMain() { for ($i = 0; $i < 3; $i++) { SendMessage(\"ScriptParser\", \"equal\", "
        "\"$m INT 7\"); LoadObject(\"ZNone\", \"n\" + $i, \"*a 1\"); } DeleteObject(\"n1\"); }",
        // Process runs on the update; a later definition of the same name is not the one found.
        "$p = 0; Process() { $p = $p + 1; G(); } G() { $p = $p * 10; } G() { $p = -1; }",
        // Globals made while loading are kept; a top-level assignment to one runs once.
        "$once = 1; $once = 2; $list = 1, $list2 = $list + 1; ScriptMain() { $once = $once + 1; }",
        // Deep nesting near the bound of the interpreter falls back to the text walk.
        "$d = 0; Deep() { if (Param1 > 0) { $d++; Deep(Param1 - 1); } } ScriptMain() { Deep(150); "
        "}",
    };
    for (const char* program : programs) {
        Outcome compiled = RunIn(program, Mode::Compiled);
        for (Mode mode : {Mode::Tokens, Mode::Text}) {
            Outcome other = RunIn(program, mode);
            EXPECT_EQ(compiled.globals, other.globals) << program;
            EXPECT_EQ(compiled.commands, other.commands) << program;
        }
    }
}

// The compiled form does not change what a running program sees of its text.
TEST(ScriptCompiled, KnownResults) {
    ScriptFixture f;
    f.Load("$r = 0; $s = 0; Fib() { if (Param1 < 2) { return Param1; } return Fib(Param1 - 1) + "
           "Fib(Param1 - 2); } ScriptMain() { $r = Fib(15); for ($i = 0; $i < 100; $i++) { "
           "$s = $s + ($i * 3 + 1) % 7; } }");
    EXPECT_EQ(f.Global("$r"), "INT 610");
    EXPECT_EQ(f.Global("$s"), "INT 299");
}

} // namespace
