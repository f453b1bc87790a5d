#pragma once

#include <string>
#include <vector>

#include "script/ZScriptParser.h"
#include "world/ZWorld.h"

// A world with the interpreter attached as "ScriptParser", as the game makes it.
class ScriptFixture {
  public:
    ScriptFixture();
    ~ScriptFixture();

    // Loads text as the current script (runs its top level and "ScriptMain").
    void Load(const std::string& text, int64_t budget = 5000000);
    // "KIND value" of a global ("INT 7", "STRING x", "FLOAT 2.5", "VECTOR 1,2,0"), or "none".
    std::string Global(const char* name);

    ZWorld world;
    ZScriptParser* parser = nullptr;
    std::vector<std::string> commands; // every command text the scripts issued
};

std::string Describe(const ZScriptValue& v);

// An object that records the messages it receives and offers a fixed transform.
class ProbeObject : public ZObjBase {
  public:
    ZObjBase* Create(const char* args) override;
    int32_t Message(const char* verb, const char* args) override;
    float* GetTransform(int32_t kind) override;
    std::vector<std::string> log;
    std::string createArgs;
    float matrix[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 20, 30};
    static std::vector<ProbeObject*>& Made();
    // "스크립트실행" (run script) runs the function named by the argument text on this object's
    // behalf, the way game objects do.
    static ZScriptParser* runner;
};
