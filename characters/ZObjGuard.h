#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "characters/ZGuardChart.h"
#include "characters/ZGuardTuning.h"
#include "characters/ZObjCharacter.h"

// The night watchman. It patrols along its chart, turns to look where it noticed something
// (alert), and chases what it saw: whistling, laughing and striking. It notices by distance and
// view angle, a clear line between it and its target, and how bright the target's
// surroundings are; it hears running steps. Its target and what it holds are kept by name and
// world id and found again at each use: a target that is gone leaves the guard with nothing to
// act on.
class ZObjGuard : public ZObjCharacter {
  public:
    enum Mind : int32_t { kPatrol = 0, kAlert = 1, kChase = 2 };
    // The alert's sub-steps, run from the top of their stack.
    enum SubStep : int32_t {
        kSubNone = 0,
        kSubReturn = 1,
        kSubTurn = 2,
        kSubApproachFar = 3,
        kSubApproachNear = 4,
        kSubNote = 5,
        kSubLookAround = 6,
    };
    static constexpr int32_t kSubStackSize = 1024;
    static constexpr float kApproachFar = 384.0f;
    static constexpr float kApproachNear = 32.0f;
    static constexpr float kReach = 22.4f;
    static constexpr float kStareNear = 6.4f;
    static constexpr float kStareFar = 64.0f;
    static constexpr float kLaughEvery = 6.0f;
    static constexpr float kLookAroundTime = 5.0f;
    static constexpr float kLookAroundSwing = 8192.0f; // 22.5 degrees
    static constexpr int32_t kMaxWaitMs = 3600000;
    static constexpr const char* kTuningFile = "data/misc/guard.txt";
    static constexpr const char* kChartFile = "data/script/flowchart.txt";
    static constexpr const char* kFlashName = "수위후라시";
    static constexpr const char* kFlashItem = "프래시";

    // What one look at the target found.
    struct Sight {
        bool seen = false;
        float distance = 0.0f;
        float angle = 0.0f; // turn units, signed as the guard would turn toward it
    };

    ZObjGuard();

    ZObjBase* Create(const char* args) override;
    void OnAttach() override;
    void Save(ZSaveText& out, const char* name) override;
    int32_t Message(const char* verb, const char* args) override;
    float* GetTransform(int32_t kind) override;
    void StepAction(float dt) override;
    void NextAction(float dt) override;
    void OnBlocked(ZObjBase* blocker) override;
    void PathFailed() override { pathFailed = true; }

    // The target as it stands now (null when it is gone).
    ZObjBody* Target();
    // Looks at the target with the body frames (mode 1) or the eye frames (mode 2).
    Sight Look(int32_t mode);
    // 0.6 in darkness to 1.0 in full white light, from the world's light at a point.
    float LightFactor(const float* point);
    // Runs one chart line or "notify" command.
    void RunCommand(const char* line);
    void BecomeAlert(const float* point);
    void BecomeChaser();

    // A chart or tuning given directly, as if read from the files.
    void UseChart(const ZGuardChart& c) { chart = c; }
    void UseTuning(const ZGuardTuning& t) { tuning = t; }

    int32_t MindState() const { return mind; }
    const ZGuardTuning& Tuning() const { return tuning; }
    const ZGuardChart& Chart() const { return chart; }
    const char* TargetName() const { return targetName; }
    const float* AlertPoint() const { return alertPoint; }
    const std::vector<std::string>& Items() const { return items; }
    // How many sight tests ran since the guard was made (each is one sweep through the world).
    int64_t SightTests() const { return sightTests; }

  private:
    void PatrolStep(float dt);
    void AlertStep(float dt);
    void ChaseStep(float dt);
    void ReturnToPatrol();
    void TurnTo(float angle, float dt);
    bool PushSub(int32_t step);
    int32_t PopSub();
    void PlayVoice(const char* file);
    void Acquire(const char* item);
    void Discard(const char* item);
    bool BodyCentre(ZObjBase* o, float* out);

    char targetName[32] = "유저";
    uint32_t targetId = 0;
    char factor[32] = {};
    char chartName[ZGuardChart::kNameBytes] = {};
    ZGuardChart chart;
    ZGuardTuning tuning;
    char lastLine[ZGuardChart::kLineBytes] = {};

    int32_t mind = kPatrol;
    float alertPoint[3] = {0, 0, 0};
    int32_t subSteps[kSubStackSize] = {};
    int32_t subDepth = 0;
    float nextCheck = 0.0f;
    float giveUpStart = 0.0f;
    bool giveUpRunning = false;
    bool lostSight = false;
    bool striking = false;
    bool staring = false;
    bool chaseStart = false;
    float nextLaugh = 0.0f;
    bool laughSecond = false;
    float lookAroundStart = 0.0f;
    float lookAroundAngle = 0.0f;
    bool pathFailed = false;
    int64_t sightTests = 0;
    std::vector<std::string> items;
};
