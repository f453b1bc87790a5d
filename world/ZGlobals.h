#pragma once

#include <cstdint>

// Process-wide engine resources with a use count. Every holder (the game application, each game
// scene, object classes that need the global tables) acquires them when constructed and releases
// them when destroyed. The first acquisition resets the interpreter's shared state, mounts
// "duskhall.nop", loads the colour and item tables and fills the verb table; the release that
// brings the count back to 0 frees the interpreter's key bindings.
void AcquireGlobals();
void ReleaseGlobals();
int32_t GlobalsUseCount();

// The interpreter's process-wide state lives with the interpreter: it tells the start-up how to
// reset it and the last release how to free its key bindings. Either may be null.
void ZSetScriptStateHooks(void (*reset)(), void (*release)());
