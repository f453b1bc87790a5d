/*
 * Builds a level prop from an argument text and writes its present state back as such a text.
 * Configure reads placement and model first, then sets the flags, restores a saved motion and runs
 * the script last. SaveArguments is the counterpart: it keeps the creation placement and adds the
 * current position, motion and script values as further arguments, which Save wraps in a create
 * line.
 */
#include "objects/ZObjStaticBody.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/ZMath.h"
#include "foundation/ZText.h"
#include "world/ZScriptValue.h"
#include "world/ZWorld.h"

ZObjBase* ZObjStaticBody::Create(const char* args) {
    auto* body = new ZObjStaticBody();
    body->Configure(args ? args : "");
    return body;
}

void ZObjStaticBody::Configure(const char* args) {
    ReadBodyArguments(args, createPos, createRot);
    alignBox = GetArg(args, "*alignbox", "");
    SetFlags(flags | kFlagDrawMain | kFlagUpdateWhenVisible, 0);
    autoSleep = true;
    motion.acceptInterruption = false;
    char action[kNameBytes] = {};
    if (GetArg(args, "*action", "%s", action) && action[0]) {
        // A saved motion stands as it was, without a fade from the rest pose.
        PlayMotion(action, 1);
        // The order matters: the fade is ended before the pose is taken, and the node boxes are
        // refreshed from that pose, so they fit an opened door, not the rest pose.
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
    // The scale is read back as the length of the forward axis: (0, 0, 2) gives 2.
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
    // The tolerance is half of the last digit that %.3f prints, so a drift of 0.0004 writes no
    // "*at".
    for (int k = 0; k < 3; ++k)
        moved = moved || std::fabs(physical[k] - createPos[k]) > 0.0005f;
    if (moved)
        out.Format(" *at %.3f %.3f %.3f", physical[0], physical[1], physical[2]);
    if (motion.HasMotion() && motion.Name()[0])
        out.Format(" *action %s", motion.Name());
    // Counts the values written, not those visited, so skipped ones leave no gap in the *value0,
    // *value1 numbering.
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
