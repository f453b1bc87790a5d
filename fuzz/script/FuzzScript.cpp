// Script text through the lexer and the interpreter: the top-level scan, "ScriptMain", a few
// "Process" updates and a sub-script call, then the saved globals through the command language
// into a fresh world. The same text runs again from the token cache without the compiled form,
// and straight from the text; when no run used up its step budget, all must leave the same
// globals and issue the same commands.
// script.dict beside this file holds the words of the language for libFuzzer's -dict option.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "script/ZScriptLexer.h"
#include "script/ZScriptParser.h"
#include "world/ZCommands.h"
#include "world/ZGlobals.h"
#include "world/ZSaveText.h"
#include "world/ZWorld.h"

namespace {

ZScriptParser* MakeWorld(ZWorld& world) {
    world.SetDelayLimit(0);
    world.NameObject(&world, "main");
    world.RegisterClass(new ZScriptParser(), "ZScriptParser");
    RunCommands(&world, "create ZScriptParser \"\"as ScriptParser");
    return static_cast<ZScriptParser*>(world.FindObject("ScriptParser"));
}

struct Outcome {
    bool exhausted = false;
    std::string globals;
    std::vector<std::string> commands;
    std::string saved;
};

enum class Mode { Compiled, Tokens, Text };

Outcome Run(const std::string& text, Mode mode) {
    Outcome o;
    static char saved[1 << 16];
    ZWorld world;
    ZScriptParser* parser = MakeWorld(world);
    parser->SetTokenCacheEnabled(mode != Mode::Text);
    parser->SetCompiledEnabled(mode == Mode::Compiled);
    parser->SetCommandObserver(
        [](void* out, const char* command) {
            static_cast<std::vector<std::string>*>(out)->push_back(command);
        },
        &o.commands);
    parser->SetStepBudget(20000);
    parser->LoadText(text.c_str(), "fuzz");
    for (int i = 0; i < 2; ++i)
        world.Frame(1.0f / 60.0f, 0);
    parser->RunScriptFunction("fuzz.Process", parser);
    o.exhausted = parser->StepBudgetExhausted();
    ZSaveText out(saved, sizeof saved);
    parser->Save(out, "ScriptParser");
    o.saved = out.Text();
    for (int32_t i = 0; i < parser->GlobalCount(); ++i) {
        const ZScriptValue& v = parser->Global(i);
        // What each kind means; the fields a kind does not use are never read.
        char line[128];
        if (v.kind == ZScriptValue::Int)
            snprintf(line, sizeof line, "%s int %d", v.name, v.intValue);
        else if (v.kind == ZScriptValue::Float)
            snprintf(line, sizeof line, "%s float %a", v.name, static_cast<double>(v.x));
        else if (v.kind == ZScriptValue::Vector)
            snprintf(line, sizeof line, "%s vector %a %a %a", v.name, static_cast<double>(v.x),
                     static_cast<double>(v.y), static_cast<double>(v.z));
        else
            snprintf(line, sizeof line, "%s string%s ", v.name, v.text ? "" : " (none)");
        o.globals += line;
        if (v.kind == ZScriptValue::String)
            o.globals += v.Text();
        o.globals += '\n';
    }
    return o;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        AcquireGlobals();
        return true;
    }();
    (void)started;
    std::string text(reinterpret_cast<const char*>(data), size);

    // The lexer alone walks the whole text.
    ZScriptLexer lex;
    lex.SetText(text.c_str());
    for (size_t i = 0; i <= size + 1; ++i) {
        lex.NextToken();
        if (lex.token.IsEnd())
            break;
    }

    Outcome cached = Run(text, Mode::Compiled);
    {
        ZWorld world;
        MakeWorld(world);
        RunCommands(&world, "delete ScriptParser");
        world.Frame(0.0f, 0);
        RunCommands(&world, cached.saved.c_str());
    }

    // Random answers from the clock, which may tick between the two runs.
    std::string lower = text;
    for (char& c : lower)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    if (lower.find("random") == std::string::npos) {
        for (Mode mode : {Mode::Tokens, Mode::Text}) {
            Outcome plain = Run(text, mode);
            if (!cached.exhausted && !plain.exhausted &&
                (cached.globals != plain.globals || cached.commands != plain.commands)) {
                fprintf(stderr, "%s changed the outcome\n--- compiled\n%s--- other\n%s",
                        mode == Mode::Tokens ? "the compiled form" : "the token cache",
                        cached.globals.c_str(), plain.globals.c_str());
                abort();
            }
        }
    }
    return 0;
}
