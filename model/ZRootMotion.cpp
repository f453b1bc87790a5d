/*
 * Measures how far a model's root bone moves and turns between two times by evaluating the pose at
 * both ends and subtracting. A time pair that runs backwards is read as one pass over the motion's
 * end and split in two. ZPinRoot does the counterpart for drawing, writing the start's x and z
 * into a pose. Only channels present at both ends contribute to the travel.
 */
#include "model/ZRootMotion.h"

#include <cmath>

#include "model/ZModel.h"
#include "model/ZPose.h"

namespace {

constexpr double TurnUnits = 131072.0;
constexpr double HalfTurn = TurnUnits / 2;
constexpr double Pi = 3.14159265358979323846;

struct RootAt {
    bool position = false, rotation = false;
    float t[3] = {0, 0, 0};
    double heading = 0; // turn units
};

// A missing root or entry leaves both flags false, which callers read as no travel.
RootAt Evaluate(const ZModel& model, float time) {
    RootAt r;
    const ZBone* root = model.Root();
    if (!root)
        return r;
    const ZPoseEntry* e = model.EvaluatePose(time)->Find(root->index, root->name.c_str());
    if (!e)
        return r;
    if (e->channels & ZPose::Translation) {
        r.position = true;
        for (int k = 0; k < 3; ++k)
            r.t[k] = e->t[k];
    }
    if (e->channels & ZPose::Rotation) {
        r.rotation = true;
        const float x = e->q[0], y = e->q[1], z = e->q[2], w = e->q[3];
        // The forward row of the rotation's frame, seen from above.
        const double fx = 2 * (x * z - y * w), fz = 1 - 2 * (x * x + y * y);
        r.heading = std::atan2(fx, fz) * TurnUnits / (2 * Pi);
    }
    return r;
}

void AddTravel(const ZModel& model, float a, float b, ZRootDelta& d) {
    const RootAt from = Evaluate(model, a), to = Evaluate(model, b);
    if (from.position && to.position)
        for (int k = 0; k < 3; ++k)
            d.translation[k] += to.t[k] - from.t[k];
    if (from.rotation && to.rotation) {
        // Headings lie within half a turn of zero, so crossing the back jumps: from 60000 to
        // -60000 gives -120000, and adding 131072 yields the real turn, 11072.
        double turn = to.heading - from.heading;
        // The short way round.
        while (turn > HalfTurn)
            turn -= TurnUnits;
        while (turn < -HalfTurn)
            turn += TurnUnits;
        d.rotation[1] += float(turn);
    }
}

} // namespace

ZRootDelta ZRootMotionBetween(const ZModel& model, const ZMotion& motion, float t0, float t1) {
    ZRootDelta d;
    if (!std::isfinite(t0) || !std::isfinite(t1) || !(motion.end > motion.start))
        return d;
    auto clamp = [&](float t) {
        return t < motion.start ? motion.start : t > motion.end ? motion.end : t;
    };
    t0 = clamp(t0);
    t1 = clamp(t1);
    if (t1 >= t0) {
        AddTravel(model, t0, t1, d);
    } else {
        // In a motion of 0 to 10, going from 9 to 2 adds 9 to 10, then 0 to 2.
        AddTravel(model, t0, motion.end, d);
        AddTravel(model, motion.start, t1, d);
    }
    return d;
}

void ZPinRoot(const ZModel& model, const ZMotion& motion, ZPose* pose) {
    const ZBone* root = model.Root();
    if (!root || !pose)
        return;
    if (!pose->Find(root->index, root->name.c_str()))
        return;
    // The start is evaluated into the ring's next table, not the pose's.
    const RootAt start = Evaluate(model, motion.start);
    // Find matched above, so Slot returns that entry, writable, rather than claiming a new one.
    ZPoseEntry* e = pose->Slot(root->index, root->name.c_str());
    if (!start.position || !(e->channels & ZPose::Translation))
        return;
    e->t[0] = start.t[0];
    e->t[2] = start.t[2];
}
