/*
 * Answers point and sweep questions against a box by carrying them into the box's own frame, where
 * its faces lie along the axes. The sweep narrows a range of move fractions axis by axis and
 * carries the normal of the face entered last back to the world.
 */
#include "body/ZBoxSweep.h"

#include <cmath>

#include "foundation/ZMath.h"
#include "model/ZFrameOps.h"

void ZBoxLocalPoint(const float* frame, const float* point, float* local) {
    float inverse[12];
    ZInvertFrame(frame, inverse);
    ZCarryPoint(inverse, point, local);
}

float ZSweepBox(const float* frame, const float* box, const float* start, const float* move,
                float radius, float* normal) {
    float inverse[12], s[3], d[3];
    ZInvertFrame(frame, inverse);
    ZCarryPoint(inverse, start, s);
    ZCarryVector(inverse, move, d);
    float enter = -1.0f, leave = 1.0f;
    int axis = -1;
    float sign = 0.0f;
    bool inside = true;
    for (int k = 0; k < 3; ++k) {
        const float lo = box[k] - radius, hi = box[3 + k] + radius;
        if (s[k] < lo || s[k] > hi)
            inside = false;
        // Dividing by a movement this small is avoided: a start outside this pair of faces can
        // never get between them.
        if (std::fabs(d[k]) < 1e-9f) {
            if (s[k] < lo || s[k] > hi)
                return 1.0f;
            continue;
        }
        // With s = -5, d = 10 and lo = -1, the near face is reached at 0.4.
        float t0 = (lo - s[k]) / d[k], t1 = (hi - s[k]) / d[k];
        float faceSign = -1.0f;
        if (t0 > t1) {
            const float t = t0;
            t0 = t1;
            t1 = t;
            faceSign = 1.0f;
        }
        if (t0 > enter) {
            enter = t0;
            axis = k;
            sign = faceSign;
        }
        if (t1 < leave)
            leave = t1;
    }
    if (inside || axis < 0 || enter > leave || enter < 0.0f || enter >= 1.0f)
        return 1.0f;
    // The face's normal in the frame's space is along its axis; the rows carry it out.
    float n[3] = {0, 0, 0};
    n[axis] = sign;
    ZCarryVector(frame, n, normal);
    NormalizeVector(normal);
    return enter;
}
