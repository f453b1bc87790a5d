// Level object files through LoadZed: every command text it would run is also run through the
// command language of a world (with no game classes registered, nothing is created).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/ZDiskFile.h"
#include "script/ZScriptParser.h"
#include "world/ZGlobals.h"
#include "world/ZWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        AcquireGlobals();
        return true;
    }();
    (void)started;
    ZWorld world;
    world.SetDelayLimit(0);
    auto* parser = new ZScriptParser();
    world.AddObject(parser, true);
    world.NameObject(parser, "ScriptParser");
    // Every command text must be one command: its argument text between exactly two quotes.
    parser->SetCommandObserver(
        [](void*, const char* text) {
            int quotes = 0;
            for (const char* p = text; *p; ++p)
                quotes += *p == '"';
            if (quotes != 2)
                abort();
        },
        nullptr);
    ZMemFile file(data, static_cast<int32_t>(size));
    parser->LoadZedFrom(&file, "fuzz.zed");
    return 0;
}
