#pragma once

#include <cstdint>

class ZModel;
struct ZMotion;
struct ZPose;

// Plays a model's named motions: cross-fades into a new motion, holds or loops at its end and
// goes on into the motion its record names as following.
class ZMotionControl {
  public:
    static constexpr float kCrossFade = 0.2f;
    enum Phase : int32_t { Fading = 0, Playing = 1, Finished = 2 };

    void SetModel(ZModel* m) { model = m; }
    // Starts a motion by name; an unknown name plays the model's whole time line.
    void Play(const char* name, bool loop);
    // Ends a cross-fade at once: the motion stands at its start (a restored scene).
    void FinishFade() {
        if (phase == Fading)
            Enter(name, start);
    }
    // Advances by dt and returns the pose to show (null without a model).
    ZPose* Advance(float dt);
    ZPose* Pose() const;

    const char* Name() const { return name; }
    bool HasMotion() const { return playing; }
    bool AtEnd() const { return phase == Finished || (phase == Playing && !loop && time >= end); }
    // Whether the time stands at or past the current motion's end (looping or not).
    bool Reached() const { return phase == Finished || (phase == Playing && time >= end); }
    bool Changed() {
        bool c = changed;
        changed = false;
        return c;
    }
    float Time() const { return time; }
    int32_t CurrentPhase() const { return phase; }
    bool acceptInterruption = true;

  private:
    void Enter(const char* motionName, float startAt);

    ZModel* model = nullptr;
    bool playing = false;
    char name[64] = {};
    char fromName[64] = {};
    float fromTime = 0.0f;
    int32_t phase = Finished;
    float time = 0.0f, fadeStart = 0.0f, phaseEnd = 0.0f, start = 0.0f, end = 0.0f;
    float fadeLength = kCrossFade;
    bool loop = false;
    bool changed = false;
};
