#pragma once

#include <cstdint>
#include <vector>

#include "world/ZObjBase.h"

// Runs script functions after a delay, optionally repeating, on a clock of its own that advances
// only while the timer ticks.
class ZObjScriptTimer : public ZObjBase {
  public:
    static constexpr size_t kFunctionBytes = 32;
    static constexpr size_t kObjBytes = 32;
    // A record with a zero or negative period and a huge count would fire without end in one
    // tick; past this many calls the tick stops and the rest waits for the next one.
    static constexpr int32_t kMaxCallsPerTick = 10000;

    struct Record {
        float due;
        float period;
        int32_t count;
        char function[kFunctionBytes];
        char object[kObjBytes];
    };

    ZObjBase* Create(const char* args) override;
    void OnAttach() override;
    void Save(ZSaveText& out, const char* name) override;
    int32_t Message(const char* verb, const char* args) override;
    void Update(float dt) override;

    float Clock() const { return clock; }
    const std::vector<Record>& Records() const { return records; }

  protected:
    // One firing; tests observe it.
    virtual void RunRecord(const char* function, ZObjBase* current);

  private:
    void AddRecord(const char* args);

    float clock = 0.0f;
    std::vector<Record> records;
};
