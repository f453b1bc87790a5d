#pragma once

class ZObjBase;
class ZWorld;

// Runs a script function of the world's interpreter ("ScriptParser") with current as the current
// object. A missing interpreter or an empty name does nothing; returns whether it ran.
bool ZCallScriptFunction(ZWorld* world, const char* function, ZObjBase* current);
