/*
 * Runs the built-in functions that scripts call. RunBuiltin takes the Id found for the name and
 * either answers in place or hands over to a Builtin method; all of them share the parser's
 * result, owner and world. A function that needs an owner or a world and has none leaves result as
 * it was. Text commands for the world go through IssueCommands.
 */
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "foundation/ZText.h"
#include "script/ZScriptBuiltinTable.h"
#include "script/ZScriptParser.h"
#include "world/ZCommands.h"
#include "world/ZWorld.h"

// The built-in functions through which scripts reach the world. Each reads its arguments as the
// locals Param1, Param2, ... and answers in the result value (integer 0 unless it says otherwise).

namespace {

// Used where a missing argument must still give a reference; it is built once, so the reference
// stays valid.
const ZScriptValue& Zero() {
    static const ZScriptValue zero;
    return zero;
}

// The text of a string argument; anything else reads as empty.
const char* TextOf(const ZScriptValue* v) {
    return (v && v->kind == ZScriptValue::String) ? v->Text() : "";
}

} // namespace

void ZScriptParser::IssueCommands(const char* text) {
    // The observer is told before the commands run, and also when there is no world to run them
    // in.
    if (commandObserver)
        commandObserver(commandContext, text);
    if (world)
        RunCommands(world, text);
}

void ZScriptParser::RunBuiltin(int32_t builtin) {
    using enum ZScriptBuiltins::Id;
    // May be null, so its uses check it or go through TextOf, which reads null as empty.
    ZScriptValue* p1 = Param(1);
    switch (builtin) {
        case kAddScriptFileList:
            BuiltinAddScriptFileList(p1);
            break;
        case kChangeScript:
            BuiltinChangeScript(p1);
            break;
        case kGetValue: {
            ZScriptValue* v =
                p1 && p1->kind == ZScriptValue::String ? LookupVariable(p1->Text()) : nullptr;
            // A name that is missing, not text or unknown falls back to the first global; with no
            // globals, result keeps what it had.
            if (!v)
                v = globals.First();
            if (v)
                result.CopyFrom(*v);
            break;
        }
        case kSetValue: {
            ZScriptValue* g = FindGlobal(TextOf(p1));
            ZScriptValue* p2 = Param(2);
            // Only a global that already exists is written: an unknown name is ignored, and a
            // missing second argument stores the default value.
            if (g)
                g->CopyFrom(p2 ? *p2 : Zero());
            break;
        }
        case kLoadZed: {
            std::string path = TextOf(p1);
            LoadZed(path.c_str());
            break;
        }
        case kLoadObject:
            BuiltinLoadObject(p1);
            break;
        case kDeleteObject:
            BuiltinDeleteObject(p1);
            break;
        case kSendMessage:
            BuiltinSendMessage(p1);
            break;
        case kRandom:
            BuiltinRandom();
            break;
        case kGetDelta:
            result.SetFloat(delta);
            break;
        case kSetObjValue:
            if (owner) {
                ZScriptValue* p2 = Param(2);
                owner->SetVariable(TextOf(p1), p2 ? *p2 : Zero());
            }
            break;
        case kGetObjValue:
            if (owner)
                if (ZScriptValue* v = owner->GetVariable(TextOf(p1)))
                    result.CopyFrom(*v);
            break;
        case kGetKeyStatus:
            // Scripts see the actions whoever owns the input.
            if (actionSource)
                result.SetInt(actionSource(TextOf(p1)));
            break;
        case kSetObjName:
            if (owner && world)
                world->NameObject(owner, TextOf(p1));
            break;
        case kFindPoint:
            BuiltinFindPoint(p1);
            break;
        case kMin:
        case kMax: {
            ZScriptValue* p2 = Param(2);
            const ZScriptValue& a = p1 ? *p1 : Zero();
            const ZScriptValue& b = p2 ? *p2 : Zero();
            // A tie makes both comparisons false, so the second argument is the answer.
            bool first = builtin == kMin ? ZScriptValue::Less(a, b) : ZScriptValue::Greater(a, b);
            result.CopyFrom(first ? a : b);
            break;
        }
        case kGetObjPos:
            BuiltinGetObjPos();
            break;
        case kGetCameraInfo:
            BuiltinGetCameraInfo();
            break;
        case kRestart:
            if (world)
                world->SendMessage("main", "게임시작", "재시작");
            break;
        default:
            break;
    }
}

void ZScriptParser::BuiltinAddScriptFileList(ZScriptValue* p1) {
    // A full list drops the path silently and a failed allocation adds no entry, so fileListCount
    // counts filled slots only. Each slot comes from malloc and has to be released with free.
    if (fileListCount < kMaxFileList) {
        if (char* path = static_cast<char*>(malloc(kPathCapacity))) {
            ZCopyText(path, kPathCapacity, TextOf(p1));
            fileList[fileListCount++] = path;
        }
    }
}

void ZScriptParser::BuiltinChangeScript(ZScriptValue* p1) {
    // The name may live in a local that the new script's scan would not see; copy it.
    std::string name = TextOf(p1);
    // Stop is set only after LoadScript returns; it then ends the statement loops of the function
    // that made this call.
    runState = kRunChangingScript;
    LoadScript(name.c_str());
    runState = kRunStop;
}

void ZScriptParser::BuiltinLoadObject(ZScriptValue* p1) {
    ZScriptValue* p2 = Param(2);
    ZScriptValue* p3 = Param(3);
    std::string command = "create ";
    command += TextOf(p1);
    command += " \"";
    command += TextOf(p3);
    command += "\"";
    // The second argument is added only when it is text, while the third always appears in quotes,
    // even when empty.
    if (p2 && p2->kind == ZScriptValue::String) {
        command += "as ";
        command += p2->Text();
    }
    IssueCommands(command.c_str());
}

void ZScriptParser::BuiltinDeleteObject(ZScriptValue* p1) {
    const char* name = TextOf(p1);
    // A given name goes out as a command, so the observer sees it; without one the owner is
    // deleted directly and the observer is not told.
    if (name[0]) {
        std::string command = std::string("delete ") + name;
        IssueCommands(command.c_str());
    } else if (owner && world) {
        ZObjBase* target = owner;
        world->DeleteObject(target, false);
        target->Message("끄기", "");
    }
}

void ZScriptParser::BuiltinSendMessage(ZScriptValue* p1) {
    // Copies, so that the texts do not depend on the parameters' storage while the message is
    // handled. An empty name sends it to the owner itself.
    std::string name = TextOf(p1);
    std::string verb = TextOf(Param(2));
    std::string args = TextOf(Param(3));
    if (!name.empty()) {
        if (world)
            world->SendMessage(name.c_str(), verb.c_str(), args.c_str());
    } else if (owner) {
        owner->Message(verb.c_str(), args.c_str());
    }
}

void ZScriptParser::BuiltinFindPoint(ZScriptValue* p1) {
    const char* name = TextOf(p1);
    char key[ZScriptValue::kNameCapacity];
    ZCopyText(key, sizeof key, name);
    // The first match wins; when none is found, result is left alone.
    for (int32_t i = 0; i < pointCount; ++i) {
        if (ZEqualsNoCase(points[i].name, key)) {
            result.CopyFrom(points[i]);
            break;
        }
    }
}

void ZScriptParser::BuiltinRandom() {
    // Drawn from the world's generator so that a replayed game draws the same numbers; without
    // a world the clock's seconds seed a one-off value.
    if (world) {
        result.SetInt(world->Random().NextInt(0x8000));
        return;
    }
    // One step of a linear congruential generator, giving 0 to 32767: a state of 1 becomes
    // 1103527590, whose upper half is 16838. Calls within the same second give the same number.
    uint32_t state = static_cast<uint32_t>(time(nullptr));
    state = state * 1103515245u + 12345u;
    result.SetInt(static_cast<int32_t>((state >> 16) & 0x7FFF));
}

void ZScriptParser::BuiltinGetObjPos() {
    if (!world)
        return;
    ZObjBase* object = world->FindObject(TextOf(Param(1)));
    const float* m = object ? object->GetTransform(1) : nullptr;
    if (!m)
        return;
    // Room for the longest case: a float in %f takes up to 47 characters (sign, 39 digits, point,
    // 6 decimals), so three of them, two spaces and the end byte need 144.
    char text[160];
    snprintf(text, sizeof text, "%f %f %f", m[9], m[10], m[11]);
    result.SetString(text);
}

void ZScriptParser::BuiltinGetCameraInfo() {
    if (!world)
        return;
    ZObjBase* player = world->FindObject("유저");
    const float* m = player ? player->GetTransform(2) : nullptr;
    if (!m)
        return;
    // An offset along the transform's own axes, added to its position: about 4.8, -4.8 and 48.
    // With an identity rotation at the origin the point is (4.8, -4.8, 48).
    const float a = 0.32f * 15.0f;
    const float b = 0.32f * -15.0f;
    const float c = 0.32f * 150.0f;
    float px = m[9] + a * m[0] + b * m[3] + c * m[6];
    float py = m[10] + a * m[1] + b * m[4] + c * m[7];
    float pz = m[11] + a * m[2] + b * m[5] + c * m[8];
    char text[512];
    // The nine rotation values are written transposed: m[0], m[3], m[6] come first, not m[0],
    // m[1], m[2].
    snprintf(text, sizeof text, "*matrix %f %f %f %f %f %f %f %f %f *pos %f %f %f", m[0], m[3],
             m[6], m[1], m[4], m[7], m[2], m[5], m[8], px, py, pz);
    result.SetString(text);
}
