/*
 * Runs the clock of a named motion and turns it into a pose. Starting, looping and following on
 * all go through Enter, which sets the time range and the Playing phase; a cross-fade is laid over
 * that afterwards, so Enter has to come first. While fading, time counts from zero; while playing,
 * it is a position on the model's time line.
 */
#include "body/ZMotionControl.h"

#include <algorithm>
#include <cmath>

#include "foundation/ZText.h"
#include "model/ZModel.h"
#include "model/ZPose.h"

void ZMotionControl::Enter(const char* motionName, float startAt) {
    ZCopyText(name, sizeof name, motionName ? motionName : "");
    const ZMotion* m = model ? model->FindMotion(name) : nullptr;
    start = m ? m->start : 0.0f;
    end = m ? m->end : (model ? model->GetLength() : 0.0f);
    // The clamp lets callers pass -1e30 to mean the motion's own start.
    time = std::min(std::max(startAt, start), std::max(start, end));
    phase = Playing;
    phaseEnd = end;
    changed = true;
}

void ZMotionControl::Play(const char* motionName, bool loopIt) {
    const bool wasPlaying = playing;
    // The first motion has nothing to fade from and begins at once.
    if (wasPlaying) {
        // Fade from where the old motion stands now.
        ZCopyText(fromName, sizeof fromName, name);
        fromTime = time;
    }
    loop = loopIt;
    playing = true;
    Enter(motionName, -1e30f);
    if (wasPlaying) {
        phase = Fading;
        fadeStart = 0.0f;
        fadeLength = kCrossFade;
        phaseEnd = kCrossFade;
        time = 0.0f;
    }
}

ZPose* ZMotionControl::Advance(float dt) {
    if (!playing || !(dt >= 0.0f))
        return Pose();
    time += dt;
    if (phase == Fading && time >= phaseEnd) {
        // The overshoot is kept: a fade of 0.2 reached at 0.25 enters the motion 0.05 in.
        const float over = time - phaseEnd;
        Enter(name, start + over);
    } else if (phase == Playing && time >= end) {
        if (!loop) {
            time = end;
            phase = Finished;
        } else {
            const ZMotion* m = model ? model->FindMotion(name) : nullptr;
            const float excess = time - end;
            if (m && m->next[0] && model->FindMotion(m->next)) {
                const ZMotion* n = model->FindMotion(m->next);
                // A step that already overran the whole blend, or end mode 1, cuts straight over;
                // otherwise the fade starts from this motion's last pose.
                if (excess >= m->blend || m->endMode == 1) {
                    Enter(n->name, std::min(n->start + excess, n->end));
                } else {
                    ZCopyText(fromName, sizeof fromName, name);
                    fromTime = end;
                    Enter(n->name, -1e30f);
                    phase = Fading;
                    fadeLength = m->blend > 0 ? m->blend : kCrossFade;
                    phaseEnd = fadeLength;
                    time = excess;
                }
            } else {
                // No following motion: it starts again from its start.
                const float length = end - start;
                // With a length of 2 and an excess of 4.5 it restarts 0.5 in.
                Enter(name, length > 0 ? start + std::fmod(excess, length) : start);
            }
        }
    }
    return Pose();
}

ZPose* ZMotionControl::Pose() const {
    if (!model)
        return nullptr;
    if (!playing)
        return model->EvaluatePose(0.0f);
    if (phase == Fading) {
        const ZMotion* from = model->FindMotion(fromName);
        ZPose* a = from ? model->EvaluatePose(fromTime) : model->EvaluatePose(fromTime);
        // During a fade the new motion is held at its first pose while its weight rises from 0 to
        // 1.
        ZPose* b = model->EvaluatePose(start);
        const float w = fadeLength > 0 ? std::min(1.0f, time / fadeLength) : 1.0f;
        return ZModel::BlendPoses(a, b, w);
    }
    return model->EvaluatePose(time);
}
