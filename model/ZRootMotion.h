#pragma once

class ZModel;
struct ZMotion;
struct ZPose;

// Root motion: the travel of the skeleton's root bone within a motion, handed to the body, which
// moves by it, instead of being drawn.
struct ZRootDelta {
    float translation[3] = {0, 0, 0}; // model space, the root bone's position keys
    float rotation[3] = {0, 0, 0};    // turn units about x, y and z (only y, the heading, is used)
};

// The root bone's travel from time-line time t0 to t1 inside the motion [start, end]. When t1
// is before t0 the motion went round: the travel to its end plus the travel from its start.
// A motion without root position keys gives none.
ZRootDelta ZRootMotionBetween(const ZModel& model, const ZMotion& motion, float t0, float t1);

// Holds the root bone of a pose at the motion's start horizontally (x and z), so that a figure
// moved by its root motion is drawn in place rather than drifting ahead of its body. The pose
// must be one of the last seven evaluated or the last three blended (one evaluation is made).
void ZPinRoot(const ZModel& model, const ZMotion& motion, ZPose* pose);
