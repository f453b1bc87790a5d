/*
 * Runs a script function when a mover's path enters an axis-aligned box, while every trace through
 * it returns 1, the value for an unblocked path. Configure fills the box and the script name from
 * the argument text, and Trace then drives the rest. The id of the last mover to enter works as a
 * latch: it is set on entry and cleared by a later trace of that mover that misses the box, once
 * the player has moved from where he stood at entry.
 */
#include "objects/ZObjEventArea.h"

#include <cmath>
#include <cstring>

#include "objects/ZScriptCall.h"
#include "render/ZView.h"
#include "world/ZSaveText.h"
#include "world/ZWorld.h"

namespace {

constexpr uint32_t kEdgeColour = 0xff00ff00;

bool Finite(float v) {
    return std::isfinite(v);
}

} // namespace

ZObjBase* ZObjEventArea::Create(const char* args) {
    auto* area = new ZObjEventArea();
    area->Configure(args ? args : "");
    return area;
}

void ZObjEventArea::Configure(const char* args) {
    float c[6] = {0, 0, 0, 0, 0, 0};
    GetArg(args, "*area", "%f %f %f %f %f %f", &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]);
    // A NaN bound would fail every comparison in Crosses, so non-finite numbers become 0.
    for (float& v : c)
        if (!Finite(v))
            v = 0.0f;
    // The first three numbers must be the minimum corner: Crosses relies on minimum <= maximum on
    // each axis.
    for (int a = 0; a < 3; ++a) {
        minimum[a] = c[a];
        maximum[a] = c[a + 3];
    }
    GetArg(args, "*script", "%s", script);
    GetArg(args, "*obj", "%s", objName);
    insideId = 0;
    // Outward planes: -axis at the minimum, +axis at the maximum.
    for (int a = 0; a < 3; ++a) {
        ZHitPlane& low = planes[a * 2];
        ZHitPlane& high = planes[a * 2 + 1];
        low = ZHitPlane{{0, 0, 0}, -minimum[a]};
        low.normal[a] = -1.0f;
        high = ZHitPlane{{0, 0, 0}, maximum[a]};
        high.normal[a] = 1.0f;
    }
}

void ZObjEventArea::OnAttach() {
    SetFlags(kFlagTraced, 1);
    SetPosition((minimum[0] + maximum[0]) * 0.5f, (minimum[1] + maximum[1]) * 0.5f,
                (minimum[2] + maximum[2]) * 0.5f);
}

void ZObjEventArea::Save(ZSaveText& out, const char* name) {
    out.Format("Create ZObjEventArea \"*area %.3f %.3f %.3f %.3f %.3f %.3f *script %s", minimum[0],
               minimum[1], minimum[2], maximum[0], maximum[1], maximum[2], script);
    if (objName[0])
        out.Format(" *obj %s", objName);
    out.Format("\"%s%s\n", name ? " as " : "", name ? name : "");
}

int32_t ZObjEventArea::Message(const char* verb, const char* args) {
    if (!verb)
        return 0;
    // Switching leaves insideId alone, so an area that was latched when turned off is still
    // latched when turned on.
    if (std::strcmp(verb, "켜기") == 0)
        SetFlags(kFlagTraced, 1);
    else if (std::strcmp(verb, "끄기") == 0)
        SetFlags(~kFlagTraced, 3);
    return 0;
}

// Tests entry through a face, not mere presence: a move that starts strictly inside gives a
// negative t on each axis and returns false. For a box from 0 to 10 on each axis, start (-5, 5, 5)
// and move (10, 0, 0) give wall 0 and t = 0.5, where y and z are both 5, so the path enters.
bool ZObjEventArea::Crosses(const float* start, const float* move) const {
    for (int a = 0; a < 3; ++a) {
        if (move[a] == 0.0f)
            continue;
        // The face the move enters through.
        const float wall = move[a] > 0.0f ? minimum[a] : maximum[a];
        const float t = (wall - start[a]) / move[a];
        // A path ending exactly on the face (t = 1) is left to the next move, which starts there
        // at t = 0. The negated test also drops NaN.
        if (!(t >= 0.0f && t < 1.0f))
            continue;
        bool inside = true;
        for (int b = 0; b < 3 && inside; ++b) {
            if (b == a)
                continue;
            const float p = start[b] + move[b] * t;
            inside = p >= minimum[b] && p <= maximum[b];
        }
        if (inside)
            return true;
    }
    return false;
}

void ZObjEventArea::PlayerOrigin(float* out) {
    out[0] = out[1] = out[2] = 0.0f;
    ZObjBase* player = world ? world->FindObject("유저") : nullptr;
    const float* frame = player ? player->GetTransform(1) : nullptr;
    if (frame)
        std::copy(frame + 9, frame + 12, out);
}

void ZObjEventArea::RunEntryScript() {
    ZCallScriptFunction(world, script, this);
}

float ZObjEventArea::Trace(const float* start, const float* move, ZHitPlane*, ZObjBase** hitObject,
                           float) {
    if (!hitObject || !*hitObject || !start || !move)
        return 1.0f;
    const uint32_t mover = (*hitObject)->ObjectId();
    if (Crosses(start, move)) {
        if (insideId == mover)
            return 1.0f;
        // The marker first: the script may move bodies through the area again.
        insideId = mover;
        // Taken before the script runs, so a script that carries the player elsewhere counts as a
        // move.
        PlayerOrigin(playerAtEntry);
        RunEntryScript();
    } else if (insideId != 0) {
        float now[3];
        PlayerOrigin(now);
        bool moved = false;
        for (int a = 0; a < 3; ++a)
            moved = moved || std::fabs(now[a] - playerAtEntry[a]) >= kRearmDistance;
        // The latch opens on a trace by the latched mover itself, though the distance tested is
        // the player's.
        if (moved && insideId == mover)
            insideId = 0;
    }
    return 1.0f;
}

void ZObjEventArea::Draw(ZView* view) {
    if (!view)
        return;
    float corner[8][3];
    // Bits 0, 1 and 2 of i choose the maximum on x, y and z: corner 5 has maximum x, minimum y and
    // maximum z.
    for (int i = 0; i < 8; ++i) {
        corner[i][0] = i & 1 ? maximum[0] : minimum[0];
        corner[i][1] = i & 2 ? maximum[1] : minimum[1];
        corner[i][2] = i & 4 ? maximum[2] : minimum[2];
    }
    // Joining corners that differ in one bit, from the clear side only, draws each of the 12 edges
    // once.
    for (int i = 0; i < 8; ++i)
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(i & bit))
                view->DrawLine3D(corner[i], kEdgeColour, corner[i | bit], kEdgeColour, 0);
}
