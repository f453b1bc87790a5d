/*
 * Sets up a world with the interpreter and a recording object class, and turns script values into
 * text that tests can compare. Both classes are registered before the create command names one of
 * them. Load runs a script to its end, and the observer has by then collected the command texts
 * that Global's results can be checked against.
 */
#include "ScriptFixture.h"

#include <cstdio>

#include "world/ZCommands.h"
#include "world/ZGlobals.h"

ScriptFixture::ScriptFixture() {
    AcquireGlobals();
    world.NameObject(&world, "main");
    world.RegisterClass(new ZScriptParser(), "ZScriptParser");
    world.RegisterClass(new ProbeObject(), "ZObjProbe");
    RunCommands(&world, "create ZScriptParser \"\"as ScriptParser");
    parser = static_cast<ZScriptParser*>(world.FindObject("ScriptParser"));
    // The lambda captures nothing and gets the fixture back through self, which is this, so a
    // fixture must stay at the address where it was built.
    parser->SetCommandObserver(
        [](void* self, const char* text) {
            static_cast<ScriptFixture*>(self)->commands.push_back(text);
        },
        this);
}

ScriptFixture::~ScriptFixture() {
    ReleaseGlobals();
}

void ScriptFixture::Load(const std::string& text, int64_t budget) {
    parser->SetStepBudget(budget);
    parser->LoadText(text.c_str(), "test");
}

std::string Describe(const ZScriptValue& v) {
    char buffer[128];
    switch (v.kind) {
        case ZScriptValue::String:
            return std::string("STRING ") + v.Text();
        case ZScriptValue::Int:
            return "INT " + std::to_string(v.intValue);
        case ZScriptValue::Float:
            // %g keeps six significant digits and drops trailing zeros: 2.50 reads "FLOAT 2.5".
            snprintf(buffer, sizeof buffer, "FLOAT %g", static_cast<double>(v.x));
            return buffer;
        case ZScriptValue::Vector:
            snprintf(buffer, sizeof buffer, "VECTOR %g,%g,%g", static_cast<double>(v.x),
                     static_cast<double>(v.y), static_cast<double>(v.z));
            return buffer;
    }
    return "?";
}

std::string ScriptFixture::Global(const char* name) {
    ZScriptValue* v = parser->FindGlobal(name);
    return v ? Describe(*v) : "none";
}

std::vector<ProbeObject*>& ProbeObject::Made() {
    static std::vector<ProbeObject*> made;
    return made;
}

ZObjBase* ProbeObject::Create(const char* args) {
    auto* p = new ProbeObject();
    p->createArgs = args ? args : "";
    Made().push_back(p);
    return p;
}

ZScriptParser* ProbeObject::runner = nullptr;

int32_t ProbeObject::Message(const char* verb, const char* args) {
    log.push_back(std::string(verb) + "|" + args);
    // The call nests inside whichever script sent the message, with this object as owner.
    if (runner && std::string(verb) == "스크립트실행")
        runner->RunScriptFunction(args, this);
    return 0;
}

float* ProbeObject::GetTransform(int32_t kind) {
    return matrix;
}
