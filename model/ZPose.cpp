/*
 * Keeps poses in slots addressed first by bone index and then by name, hands pose tables out of
 * two fixed rings, and blends rotations. An entry exists while its channels are nonzero; Clear,
 * Find and Slot all rest on that test. The take functions clear the oldest table of their ring and
 * return it, so a caller starts with no entries.
 */
#include "model/ZPose.h"

#include <cmath>
#include <cstring>

#include "foundation/ZTables.h"

namespace {

constexpr int32_t EvaluatedRing = 8;
constexpr int32_t BlendedRing = 4;
constexpr float QuarterTurn = 32768.0f;
// Below this distance from 1 the rotations are taken as equal (linear mix) or opposite.
constexpr float Near = 0.05f;

// The fixed rings: poses are borrowed for the frame that made them.
ZPose g_evaluated[EvaluatedRing];
ZPose g_blended[BlendedRing];
int32_t g_nextEvaluated = 0;
int32_t g_nextBlended = 0;

} // namespace

void ZPose::Clear() {
    for (int32_t i = 0; i < used; ++i)
        entries[i].channels = 0;
    used = 0;
}

const ZPoseEntry* ZPose::Find(int32_t index, const char* name) const {
    if (index >= 0 && index < used && entries[index].channels &&
        std::strcmp(entries[index].name, name) == 0)
        return &entries[index];
    for (int32_t i = 0; i < used; ++i)
        if (entries[i].channels && std::strcmp(entries[i].name, name) == 0)
            return &entries[i];
    return nullptr;
}

// Returns a matching entry with its channels intact, else claims the slot at index, else the first
// free one. A claimed slot has channels 0 and still counts as free, so the caller must set
// channels before asking for another bone.
ZPoseEntry* ZPose::Slot(int32_t index, const char* name) {
    if (const ZPoseEntry* e = Find(index, name))
        return const_cast<ZPoseEntry*>(e);
    int32_t slot = index;
    if (slot < 0 || slot >= Capacity || entries[slot].channels) {
        slot = -1;
        for (int32_t i = 0; i < Capacity && slot < 0; ++i)
            if (!entries[i].channels)
                slot = i;
        if (slot < 0)
            return nullptr; // full: the bone keeps its rest frame
    }
    if (slot >= used)
        used = slot + 1;
    ZPoseEntry& e = entries[slot];
    e.name = name;
    e.channels = 0;
    return &e;
}

ZPose* ZTakeEvaluatedPose() {
    ZPose* p = &g_evaluated[g_nextEvaluated];
    g_nextEvaluated = (g_nextEvaluated + 1) % EvaluatedRing;
    p->Clear();
    return p;
}

ZPose* ZTakeBlendedPose() {
    ZPose* p = &g_blended[g_nextBlended];
    g_nextBlended = (g_nextBlended + 1) % BlendedRing;
    p->Clear();
    return p;
}

void ZBlendRotation(const float* q0in, const float* q1, float f, float* out) {
    float q0[4] = {q0in[0], q0in[1], q0in[2], q0in[3]};
    float c = q0[0] * q1[0] + q0[1] * q1[1] + q0[2] * q1[2] + q0[3] * q1[3];
    // q and -q are the same rotation; flipping one end makes the blend take the shorter arc.
    if (c < 0) {
        for (float& v : q0)
            v = -v;
        c = -c;
    }
    if (1 + c > Near) {
        float a, b;
        // Spherical weights: with c = 0 and f = 0.5, theta is a quarter circle and a = b = 0.707.
        // When c nears 1 the sine in the divisor nears zero, hence the linear weights below.
        if (1 - c >= Near) {
            const float theta = std::acos(c);
            const float s = std::sin(theta);
            a = std::sin((1 - f) * theta) / s;
            b = std::sin(f * theta) / s;
        } else {
            a = 1 - f;
            b = f;
        }
        for (int k = 0; k < 4; ++k)
            out[k] = a * q0[k] + b * q1[k];
        return;
    }
    // Nearly opposite: through the perpendicular rotation.
    const float s0 = ZSinOf((1 - f) * QuarterTurn);
    const float s1 = ZSinOf(f * QuarterTurn);
    const float perp[4] = {-q0[1], q0[0], -q0[3], q0[2]};
    for (int k = 0; k < 4; ++k)
        out[k] = s0 * q0[k] + s1 * perp[k];
}
