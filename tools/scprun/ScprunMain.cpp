// scprun: runs a ".scp" script in a world without devices and prints its globals.
//
//   scprun FILE [--updates N] [--step SECONDS] [--commands] [--steps BUDGET]
//
// "ScriptMain" runs first, then N world frames of the given step run "Process". Every global is
// printed on a line of its own in creation order: name, tab, kind word, tab, value. --commands
// prints each command text the script issues first, prefixed by "> ". --steps bounds the tokens
// the interpreter may read (a runaway script then stops). The data root is the current directory.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "script/ZScriptParser.h"
#include "world/ZCommands.h"
#include "world/ZGlobals.h"
#include "world/ZWorld.h"

namespace {

void PrintCommand(void*, const char* text) {
    printf("> %s\n", text);
}

void PrintValue(const ZScriptValue& v) {
    switch (v.kind) {
        case ZScriptValue::String:
            printf("%s\tSTRING\t%s\n", v.name, v.Text());
            break;
        case ZScriptValue::Int:
            printf("%s\tINT\t%d\n", v.name, v.intValue);
            break;
        case ZScriptValue::Float:
            printf("%s\tFLOAT\t%g\n", v.name, static_cast<double>(v.x));
            break;
        case ZScriptValue::Vector:
            printf("%s\tVECTOR\t%g,%g,%g\n", v.name, static_cast<double>(v.x),
                   static_cast<double>(v.y), static_cast<double>(v.z));
            break;
        default:
            printf("%s\t?\t\n", v.name);
            break;
    }
}

int Usage() {
    fprintf(stderr, "usage: scprun FILE [--updates N] [--step SECONDS] [--commands] "
                    "[--steps BUDGET]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const char* file = nullptr;
    long updates = 0;
    double step = 1.0 / 60.0;
    bool commands = false;
    long long budget = -1;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (strcmp(a, "--updates") == 0 && i + 1 < argc)
            updates = strtol(argv[++i], nullptr, 10);
        else if (strcmp(a, "--step") == 0 && i + 1 < argc)
            step = strtod(argv[++i], nullptr);
        else if (strcmp(a, "--steps") == 0 && i + 1 < argc)
            budget = strtoll(argv[++i], nullptr, 10);
        else if (strcmp(a, "--commands") == 0)
            commands = true;
        else if (a[0] == '-' || file)
            return Usage();
        else
            file = a;
    }
    if (!file)
        return Usage();

    char* text = ZScriptParser::ReadWholeFile(file);
    if (!text) {
        fprintf(stderr, "scprun: cannot open %s\n", file);
        return 1;
    }

    AcquireGlobals();
    int status = 0;
    {
        ZWorld world;
        world.NameObject(&world, "main");
        world.RegisterClass(new ZScriptParser(), "ZScriptParser");
        RunCommands(&world, "create ZScriptParser \"\"as ScriptParser");
        auto* parser = static_cast<ZScriptParser*>(world.FindObject("ScriptParser"));
        if (!parser) {
            fprintf(stderr, "scprun: no interpreter\n");
            status = 1;
        } else {
            if (commands)
                parser->SetCommandObserver(PrintCommand, nullptr);
            parser->SetStepBudget(budget);
            parser->LoadText(text, file);
            for (long i = 0; i < updates; ++i)
                world.Frame(static_cast<float>(step), 0);
            for (int32_t i = 0; i < parser->GlobalCount(); ++i)
                PrintValue(parser->Global(i));
            if (parser->StepBudgetExhausted())
                fprintf(stderr, "scprun: step budget used up\n");
        }
    }
    ReleaseGlobals();
    free(text);
    return status;
}
