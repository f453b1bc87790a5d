// The interpreter against Lua 5.4 on the same small programs: a counting loop with arithmetic,
// recursive Fibonacci of 22, building a string, a four-way dispatch, a message to an object on
// every pass (Lua calls the same world through a C function) and tests of string globals. Each
// benchmark runs one whole program; compare the pairs (Script/X against Lua/X) for the ratio.
#include <benchmark/benchmark.h>

#include <cstring>
#include <lua.hpp>

#include "script/ZScriptParser.h"
#include "world/ZGlobals.h"
#include "world/ZWorld.h"

namespace {

// Each program starts its own sums or strings afresh and leaves its result in $r, which RunScript
// reads after the last pass. Repeated passes therefore give the same result instead of adding up.
// Fib has no parameter list and reads its argument as Param1.
const char* const kScript = R"(
$r = 0;
Count() { $s = 0; for ($i = 0; $i < 10000; $i++) { $s = $s + ($i * 3 + 1) % 7; } $r = $s; }
Fib() { if (Param1 < 2) { return Param1; } return Fib(Param1 - 1) + Fib(Param1 - 2); }
RunFib() { $r = Fib(22); }
Build() { $t = ""; for ($i = 0; $i < 1000; $i++) { $t = $t + $i; } $r = $t; }
Dispatch() {
    $s = 0;
    for ($i = 0; $i < 10000; $i++) {
        switch ($i % 4) {
            case 0: { $s += 1; break; }
            case 1: { $s += 3; break; }
            case 2: { $s -= 2; break; }
            default: { $s += 5; }
        }
    }
    $r = $s;
}
$name = "door";
$state = "open";
Messages() { for ($i = 0; $i < 1000; $i++) { SendMessage("Target", "equal", "x"); } $r = $i; }
Globals() {
    $n = 0;
    for ($i = 0; $i < 10000; $i++) {
        if ($name == "door" && $state != "closed") { $n++; }
        if ($name == "window") { $n--; }
    }
    $r = $n;
}
)";

// The same programs for Lua, with the result in the global r. A Lua for loop includes its upper
// bound, so 0 to 9999 matches $i < 10000. Its loop variable is gone after the loop, so messages()
// stores 1000 outright where the script stores $i.
const char* const kLua = R"(
r = 0
function count() local s = 0 for i = 0, 9999 do s = s + (i * 3 + 1) % 7 end r = s end
function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
function runfib() r = fib(22) end
function build() local t = "" for i = 0, 999 do t = t .. i end r = t end
function dispatch()
    local s = 0
    for i = 0, 9999 do
        local k = i % 4
        if k == 0 then s = s + 1
        elseif k == 1 then s = s + 3
        elseif k == 2 then s = s - 2
        else s = s + 5 end
    end
    r = s
end
name = "door"
state = "open"
function messages() for i = 0, 999 do sendmessage("Target", "equal", "x") end r = 1000 end
function globals()
    local n = 0
    for i = 0, 9999 do
        if name == "door" and state ~= "closed" then n = n + 1 end
        if name == "window" then n = n - 1 end
    end
    r = n
end
)";

// The object both sides message: it only counts.
class Target : public ZObjBase {
  public:
    // Ignores both strings and does almost no work, so the message benchmarks measure the way to
    // the object and not what it does there.
    int32_t Message(const char*, const char*) override {
        ++count;
        return 0;
    }
    int32_t count = 0;
};

// The world is a member, so it is built before the constructor's body calls AcquireGlobals and
// destroyed after the destructor's body calls ReleaseGlobals. The target gets its name here
// because the script addresses it by that name.
struct ScriptHost {
    ZWorld world;
    ZScriptParser* parser;
    ScriptHost() {
        AcquireGlobals();
        parser = new ZScriptParser();
        world.AddObject(parser, true);
        Target* target = new Target();
        world.AddObject(target, true);
        world.NameObject(target, "Target");
        parser->LoadText(kScript, "bench");
    }
    ~ScriptHost() { ReleaseGlobals(); }
};

// Loading the script happens once in ScriptHost, outside the timing. The result is checked once
// after the loop, and a wrong one marks the benchmark as failed, so a fast but faulty run gives no
// figure.
void RunScript(benchmark::State& state, const char* function, const char* expected) {
    ScriptHost host;
    for (auto _ : state)
        host.parser->CallFunction(function);
    ZScriptValue* r = host.parser->FindGlobal("$r");
    char text[32];
    // An integer is compared as its digits, anything else by the length of its text: the built
    // string counts as 2890 and is not compared character by character.
    if (r->kind == ZScriptValue::Int)
        snprintf(text, sizeof text, "%d", r->intValue);
    else
        snprintf(text, sizeof text, "%zu", strlen(r->Text()));
    if (strcmp(text, expected) != 0)
        state.SkipWithError("wrong result");
}

// The world comes from the closure's first upvalue, put there by RunLua. luaL_checkstring raises a
// Lua error for an argument that is neither a string nor a number. Returning 0 tells Lua that
// there are no results on the stack.
int LuaSendMessage(lua_State* L) {
    ZWorld* world = static_cast<ZWorld*>(lua_touserdata(L, lua_upvalueindex(1)));
    world->SendMessage(luaL_checkstring(L, 1), luaL_checkstring(L, 2), luaL_checkstring(L, 3));
    return 0;
}

void RunLua(benchmark::State& state, const char* function, const char* expected) {
    AcquireGlobals();
    ZWorld world;
    Target* target = new Target();
    world.AddObject(target, true);
    world.NameObject(target, "Target");
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // A light userdata is a bare pointer that Lua neither owns nor frees, so the world must
    // outlive the Lua state. It has to be pushed before lua_pushcclosure, which takes it off the
    // stack as the function's one upvalue.
    lua_pushlightuserdata(L, &world);
    lua_pushcclosure(L, LuaSendMessage, 1);
    lua_setglobal(L, "sendmessage");
    luaL_dostring(L, kLua);
    for (auto _ : state) {
        // lua_pcall takes the function off the stack and is asked for no results, so a successful
        // pass leaves the stack as it was. The lookup by name is timed too, as CallFunction is
        // also given a name.
        lua_getglobal(L, function);
        lua_pcall(L, 0, 0, 0);
    }
    lua_getglobal(L, "r");
    char text[32];
    // Follows the rule of RunScript: digits for an integer, length for a string. A float would
    // take the second branch and give 0, as lua_rawlen does for numbers.
    if (lua_isinteger(L, -1))
        snprintf(text, sizeof text, "%lld", static_cast<long long>(lua_tointeger(L, -1)));
    else
        snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(lua_rawlen(L, -1)));
    // The result is already copied into text, so the state can be closed before the comparison.
    lua_close(L);
    ReleaseGlobals();
    if (strcmp(text, expected) != 0)
        state.SkipWithError("wrong result");
}

// Expected results: sum of (3i + 1) mod 7, fib(22), the length of "0123...999", the dispatch sum.
void Script_Count(benchmark::State& s) {
    // Seven passes in a row add 0 to 6 in some order, 21 in all. 10000 passes are 1428 such
    // rounds, 29988, and four more adding 1, 4, 0 and 3.
    RunScript(s, "Count", "29996");
}
void Lua_Count(benchmark::State& s) {
    RunLua(s, "count", "29996");
}
void Script_Fib22(benchmark::State& s) {
    // The plain recursion makes 57313 calls for this one result, so the cost of a call dominates.
    RunScript(s, "RunFib", "17711");
}
void Lua_Fib22(benchmark::State& s) {
    RunLua(s, "runfib", "17711");
}
void Script_StringBuild(benchmark::State& s) {
    // 10 numbers of one digit, 90 of two and 900 of three: 10 + 180 + 2700.
    RunScript(s, "Build", "2890");
}
void Lua_StringBuild(benchmark::State& s) {
    RunLua(s, "build", "2890");
}
void Script_Switch(benchmark::State& s) {
    // Four passes add 1 + 3 - 2 + 5 = 7, and there are 2500 such rounds.
    RunScript(s, "Dispatch", "17500");
}
void Lua_Switch(benchmark::State& s) {
    RunLua(s, "dispatch", "17500");
}

void Script_Messages(benchmark::State& s) {
    RunScript(s, "Messages", "1000");
}
void Lua_Messages(benchmark::State& s) {
    RunLua(s, "messages", "1000");
}
void Script_Globals(benchmark::State& s) {
    // The first test holds on every pass and the second on none, so the count equals the number of
    // passes.
    RunScript(s, "Globals", "10000");
}
void Lua_Globals(benchmark::State& s) {
    RunLua(s, "globals", "10000");
}

// Both sides of a pair use the same unit, so their times divide directly into the ratio.
BENCHMARK(Script_Count)->Unit(benchmark::kMicrosecond);
BENCHMARK(Lua_Count)->Unit(benchmark::kMicrosecond);
BENCHMARK(Script_Fib22)->Unit(benchmark::kMicrosecond);
BENCHMARK(Lua_Fib22)->Unit(benchmark::kMicrosecond);
BENCHMARK(Script_StringBuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(Lua_StringBuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(Script_Switch)->Unit(benchmark::kMicrosecond);
BENCHMARK(Lua_Switch)->Unit(benchmark::kMicrosecond);
BENCHMARK(Script_Messages)->Unit(benchmark::kMicrosecond);
BENCHMARK(Lua_Messages)->Unit(benchmark::kMicrosecond);
BENCHMARK(Script_Globals)->Unit(benchmark::kMicrosecond);
BENCHMARK(Lua_Globals)->Unit(benchmark::kMicrosecond);

} // namespace
