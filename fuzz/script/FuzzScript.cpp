// Script text through the lexer and the interpreter: the top-level scan, "ScriptMain", a few
// "Process" updates, then the saved globals through the command language into a fresh world.
// A step budget ends scripts that loop on purpose.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/ZDiskFile.h"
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

    static char saved[1 << 16];
    {
        ZWorld world;
        ZScriptParser* parser = MakeWorld(world);
        parser->SetStepBudget(100000);
        parser->LoadText(text.c_str(), "fuzz");
        for (int i = 0; i < 3; ++i)
            world.Frame(1.0f / 60.0f, 0);
        parser->RunScriptFunction("fuzz.Process", parser);
        ZSaveText out(saved, sizeof saved);
        parser->Save(out, "ScriptParser");
    }
    {
        ZWorld world;
        ZScriptParser* parser = MakeWorld(world);
        RunCommands(&world, "delete ScriptParser");
        world.Frame(0.0f, 0);
        RunCommands(&world, saved);
        (void)parser;
    }
    return 0;
}
