/*
 * Finds the world's "ScriptParser" object and hands it the function; an object of another type
 * under that name counts as none.
 */
#include "objects/ZScriptCall.h"

#include "script/ZScriptParser.h"
#include "world/ZWorld.h"

bool ZCallScriptFunction(ZWorld* world, const char* function, ZObjBase* current) {
    if (!world || !function || !function[0])
        return false;
    auto* parser = dynamic_cast<ZScriptParser*>(world->FindObject("ScriptParser"));
    if (!parser)
        return false;
    parser->RunScriptFunction(function, current);
    return true;
}
