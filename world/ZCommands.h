#pragma once

#include <cstddef>
#include <cstdint>

class ZWorld;

// The command language: "create" class "args" [as name], "message" name "verb args",
// "delete" name, "delay" ms. Keywords ignore ASCII letter case; class and object names are
// compared exactly. Runs wholly on the calling thread.
void RunCommands(ZWorld* world, const char* text);

// One token of a command text from position p: bytes 1 to 32 separate, a double-quoted token runs
// to the next quote (or the end of the text). Copies at most capacity - 1 bytes (cut on a
// character boundary) and returns the position after the token: the closing quote itself for a
// quoted token, the first byte not copied otherwise. An empty token at the end of the text returns
// the position of the terminator.
const char* NextToken(const char* p, char* token, size_t capacity);

// The code of a message verb from the global verb table, 0 when the verb is not in it.
int32_t VerbCode(const char* verb);
