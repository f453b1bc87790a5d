#include "objects/ZObjStaticBody.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/ZMath.h"
#include "foundation/ZText.h"
#include "world/ZScriptValue.h"
#include "world/ZWorld.h"

namespace {

constexpr int32_t kMaxValues = 64;

bool Finite3(const float* v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

} // namespace

ZObjBase* ZObjStaticBody::Create(const char* args) {
    auto* body = new ZObjStaticBody();
    body->Configure(args ? args : "");
    return body;
}

void ZObjStaticBody::Configure(const char* args) {
    char pet[kNameBytes] = {};
    if (GetArg(args, "*pet", "%s", pet))
        LoadModel(pet);
    float pos[3] = {0, 0, 0}, rot[3] = {0, 0, 0};
    GetArg(args, "*pos", "%f %f %f", &pos[0], &pos[1], &pos[2]);
    GetArg(args, "*rot", "%f %f %f", &rot[0], &rot[1], &rot[2]);
    if (!Finite3(pos))
        pos[0] = pos[1] = pos[2] = 0;
    if (!Finite3(rot))
        rot[0] = rot[1] = rot[2] = 0;
    float s = 1.0f;
    if (GetArg(args, "*scale", "%f", &s) && !(s > 0.0f && s < 1e6f))
        s = 1.0f;
    scale = s;
    alignBox = GetArg(args, "*alignbox", "");
    std::copy(pos, pos + 3, createPos);
    std::copy(rot, rot + 3, createRot);
    float m[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    RotateXYZ(m, rot[0] * kUnitsPerDegree, rot[1] * kUnitsPerDegree, rot[2] * kUnitsPerDegree);
    for (int i = 0; i < 9; ++i)
        m[i] *= scale;
    SetOrientation(m);
    // Where it stands now, if a save says it was moved since its creation.
    float now[3];
    if (GetArg(args, "*at", "%f %f %f", &now[0], &now[1], &now[2]) && Finite3(now))
        SetBodyPosition(now);
    else
        SetBodyPosition(pos);
    for (int32_t i = 0; i < kMaxValues; ++i) {
        char key[16], name[ZScriptValue::kNameCapacity] = {}, type[16] = {}, text[256] = {};
        std::snprintf(key, sizeof key, "*value%d", i);
        if (!GetArg(args, key, "%s %s %s", name, type, text))
            break;
        ZScriptValue v;
        if (std::strcmp(type, "STRING") == 0)
            v.SetString(text);
        else if (std::strcmp(type, "INT") == 0)
            v.SetInt(static_cast<int32_t>(std::strtol(text, nullptr, 10)));
        else
            continue;
        SetVariable(name, v);
    }
    GetArg(args, "*script", "%s", script);
    GetArg(args, "*openscript", "%s", openScript);
    if (GetArg(args, "*gravity", ""))
        SetGravity(true);
    SetFlags(flags | kFlagDrawMain | kFlagUpdateWhenVisible, 0);
    autoSleep = true;
    motion.acceptInterruption = false;
    char action[kNameBytes] = {};
    if (GetArg(args, "*action", "%s", action) && action[0]) {
        // A saved motion stands as it was, without a fade from the rest pose.
        PlayMotion(action, 1);
        motion.FinishFade();
        Pose(false);
        RefreshNodeBoxes(bounds);
    }
    if (script[0])
        RunScript(script);
}

void ZObjStaticBody::SaveArguments(ZSaveText& out) {
    float forward[3];
    GetForwardAxis(forward);
    const float length =
        std::sqrt(forward[0] * forward[0] + forward[1] * forward[1] + forward[2] * forward[2]);
    out.Format("*pet %s *pos %.3f %.3f %.3f *rot %.2f %.2f %.2f *scale %.2f %s", modelFile,
               createPos[0], createPos[1], createPos[2], createRot[0], createRot[1], createRot[2],
               length, gravity ? " *gravity " : "");
    if (alignBox)
        out.Append(" *alignbox");
    if (script[0])
        out.Format(" *script %s", script);
    if (openScript[0])
        out.Format(" *openscript %s", openScript);
    bool moved = false;
    for (int k = 0; k < 3; ++k)
        moved = moved || std::fabs(physical[k] - createPos[k]) > 0.0005f;
    if (moved)
        out.Format(" *at %.3f %.3f %.3f", physical[0], physical[1], physical[2]);
    if (motion.HasMotion() && motion.Name()[0])
        out.Format(" *action %s", motion.Name());
    int32_t index = 0;
    for (void* v = variables.First(); v; v = variables.Next()) {
        const auto* value = static_cast<const ZScriptValue*>(v);
        if (std::strcmp(value->name, "MotionName") == 0 ||
            std::strcmp(value->name, "UserItem") == 0)
            continue;
        // A text the argument reader could not read back as one word is left out.
        if (value->kind == ZScriptValue::String && value->text && value->text[0] &&
            !std::strpbrk(value->text, " \t\r\n\""))
            out.Format(" *value%d %s STRING %s", index++, value->name, value->text);
        else if (value->kind == ZScriptValue::Int)
            out.Format(" *value%d %s INT %d", index++, value->name, value->intValue);
    }
}

void ZObjStaticBody::Save(ZSaveText& out, const char* name) {
    out.Append("Create ZObjStaticBody \"");
    SaveArguments(out);
    out.Format("\"%s%s\n", name ? " as " : "", name ? name : "");
}
