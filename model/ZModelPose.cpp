// Key evaluation, motions and pose blending.
#include <cmath>
#include <cstring>

#include "foundation/ZTables.h"
#include "model/ZModel.h"
#include "model/ZPose.h"

namespace {

constexpr float QuarterTurn = 32768.0f;

// The index of the last key at or before t (keys sorted by time); -1 when t is before all.
template <class K> int32_t KeyBefore(const std::vector<K>& keys, float t) {
    int32_t lo = 0, hi = int32_t(keys.size()) - 1, found = -1;
    // A hit is remembered and the search goes on to its right, so of several keys with the same
    // time the last one wins: times 0, 10, 10, 20 with t = 10 give index 2.
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (keys[size_t(mid)].time <= t) {
            found = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return found;
}

// A bone without rotation or position keys takes no slot in the pose, and SetTransform then puts
// it in its rest frame.
void EvaluateBone(const ZBone& bone, float t, ZPose& pose) {
    const ZBoneKeys* keys = bone.keys.get();
    if (!keys || !(keys->lists & (ZBoneKeys::Rotation | ZBoneKeys::Position)))
        return;
    ZPoseEntry* e = pose.Slot(bone.index, bone.name.c_str());
    if (!e)
        return;
    if (!keys->rotations.empty()) {
        const auto& r = keys->rotations;
        const int32_t i = KeyBefore(r, t);
        // Before the first key the first is held, after the last key the last. A time that falls
        // exactly on a key copies it without blending.
        if (i < 0 || i + 1 >= int32_t(r.size()) || r[size_t(i)].time == t) {
            std::memcpy(e->q, r[size_t(i < 0 ? 0 : i)].q, sizeof e->q);
        } else {
            const ZRotationKey& a = r[size_t(i)];
            const ZRotationKey& b = r[size_t(i + 1)];
            const float span = b.time - a.time;
            const float f = span > 0 ? (t - a.time) / span : 0.0f;
            ZBlendRotation(a.q, b.q, f, e->q);
        }
        e->channels |= ZPose::Rotation;
    }
    if (!keys->positions.empty()) {
        const auto& p = keys->positions;
        const int32_t i = KeyBefore(p, t);
        if (i < 0 || i + 1 >= int32_t(p.size()) || p[size_t(i)].time == t) {
            const ZPositionKey& k = p[size_t(i < 0 ? 0 : i)];
            e->t[0] = k.x, e->t[1] = k.y, e->t[2] = k.z;
        } else {
            const ZPositionKey& a = p[size_t(i)];
            const ZPositionKey& b = p[size_t(i + 1)];
            const float span = b.time - a.time;
            // f is the share of the later key: between times 10 and 20, t = 12.5 gives 0.25, so x
            // going from 0 to 8 becomes 2.
            const float f = span > 0 ? (t - a.time) / span : 0.0f;
            e->t[0] = (1 - f) * a.x + f * b.x;
            e->t[1] = (1 - f) * a.y + f * b.y;
            e->t[2] = (1 - f) * a.z + f * b.z;
        }
        // Channels are marked one by one, so a bone with only rotation keys keeps its rest
        // translation in SetTransform.
        e->channels |= ZPose::Translation;
    }
}

// t wrapped into [0, period); a period of 0 or less holds t at 0.
float Wrap(float t, float period) {
    if (!(period > 0) || !std::isfinite(t))
        return 0.0f;
    // A t equal to the period is left alone, so the pose at the very end can be reached: with
    // period 30, 30 stays 30 and 75 becomes 15. Negative times pass unchanged and end up on the
    // first key.
    if (t > period)
        t -= period * std::floor(t / period);
    return t;
}

} // namespace

ZPose* ZModel::EvaluatePose(float time) const {
    ZPose* pose = ZTakeEvaluatedPose();
    const float t = Wrap(time, timeline->length);
    ForEachBone([&](ZBone* b) { EvaluateBone(*b, t, *pose); });
    return pose;
}

// The time counts from the start of the motion, not of the time line.
ZPose* ZModel::EvaluateMotion(const char* name, float time) const {
    const ZMotion* m = FindMotion(name);
    if (!m)
        return EvaluatePose(0.0f); // an unknown name poses the start of the time line
    // Blend lengths of 0 or less mean no cross-fade.
    const float blend = m->endMode == 1 && m->blend > 0 ? m->blend : 0.0f;
    // The cross-fade is added after the end. With start 10, end 40 and blend 5 the period is 35:
    // time 32 gives h = 42 and a weight of (42 - 40) / 5 = 0.4 for the next motion, and time 36
    // wraps to h = 11.
    const float period = m->end - m->start + blend;
    // A period of 0 or less (a one-frame motion) stays on its start.
    const float h = m->start + Wrap(time, period);
    if (m->endMode == 1 && h > m->end && blend > 0) {
        ZPose* last = EvaluatePose(m->end);
        // The following motion's first pose (its own start, without looping through it again).
        const ZMotion* n = FindMotion(m->next);
        // Both evaluated poses are in use at once, so this second call must not be given the
        // storage that last points to. If the next motion is not found, the fade leads back to
        // this motion's own start.
        ZPose* first = EvaluatePose(n ? n->start : m->start);
        return BlendPoses(last, first, (h - m->end) / blend);
    }
    return EvaluatePose(h);
}

// w is the share of b. The result starts as a copy of a, and b is then merged in slot by slot; a
// bone found in only one pose is taken from it whole, whatever w is.
ZPose* ZModel::BlendPoses(const ZPose* a, const ZPose* b, float w) {
    ZPose* out = ZTakeBlendedPose();
    for (int32_t i = 0; i < a->used; ++i)
        if (a->entries[i].channels)
            if (ZPoseEntry* e = out->Slot(i, a->entries[i].name)) {
                // The copy overwrites the whole entry, so the name pointer set by Slot is saved
                // and put back.
                const char* name = e->name;
                *e = a->entries[i];
                e->name = name;
            }
    for (int32_t i = 0; i < b->used; ++i) {
        const ZPoseEntry& be = b->entries[i];
        if (!be.channels)
            continue;
        ZPoseEntry* e = out->Slot(i, be.name);
        if (!e)
            continue;
        if (!e->channels || w == 1.0f) {
            const char* name = e->name;
            const uint8_t had = e->channels;
            if (w == 1.0f && had) {
                // b's entry wins where it has a channel; a's remains where b has none.
                if (be.channels & ZPose::Rotation)
                    std::memcpy(e->q, be.q, sizeof e->q);
                if (be.channels & ZPose::Translation)
                    std::memcpy(e->t, be.t, sizeof e->t);
                e->channels |= be.channels;
            } else {
                *e = be;
                e->name = name;
            }
            continue;
        }
        if ((e->channels & ZPose::Rotation) && (be.channels & ZPose::Rotation)) {
            float q[4];
            // The same rule as the keys, seen from b's side for opposite rotations.
            float c = e->q[0] * be.q[0] + e->q[1] * be.q[1] + e->q[2] * be.q[2] + e->q[3] * be.q[3];
            float bq[4] = {be.q[0], be.q[1], be.q[2], be.q[3]};
            // q and -q are the same rotation. Flipping b when the dot product is negative makes
            // the blend take the shorter way round.
            if (c < 0) {
                for (float& v : bq)
                    v = -v;
                c = -c;
            }
            if (1 + c > 0.05f) {
                ZBlendRotation(e->q, bq, w, q);
            } else {
                const float s1 = ZSinOf(w * QuarterTurn), s0 = ZSinOf((1 - w) * QuarterTurn);
                const float perp[4] = {-bq[1], bq[0], -bq[3], bq[2]};
                for (int k = 0; k < 4; ++k)
                    q[k] = s1 * bq[k] + s0 * perp[k];
            }
            std::memcpy(e->q, q, sizeof q);
        } else if (be.channels & ZPose::Rotation) {
            std::memcpy(e->q, be.q, sizeof e->q);
        }
        // Translations blend only when both poses have one; if just b has it, it is copied at full
        // strength.
        if ((e->channels & ZPose::Translation) && (be.channels & ZPose::Translation)) {
            for (int k = 0; k < 3; ++k)
                e->t[k] = (1 - w) * e->t[k] + w * be.t[k];
        } else if (be.channels & ZPose::Translation) {
            std::memcpy(e->t, be.t, sizeof e->t);
        }
        e->channels |= be.channels;
    }
    return out;
}
