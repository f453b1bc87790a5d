#pragma once

#include <cstdint>
#include <vector>

class ZView;

// A character's breath: puffs leave the mouth along the head's forward axis, grow and fade.
class ZBreathPuffs {
  public:
    static constexpr const char* kTexture = "data/misc/입김.bmp";
    static constexpr int32_t kMaxPuffs = 8;
    static constexpr float kLife = 1.5f;
    static constexpr float kSpeed = 6.0f;     // units per second
    static constexpr float kStartSize = 0.8f; // half sizes
    static constexpr float kEndSize = 4.0f;

    struct Puff {
        float position[3];
        float direction[3];
        float age;
    };

    ZBreathPuffs();
    ~ZBreathPuffs();
    ZBreathPuffs(const ZBreathPuffs&) = delete;
    ZBreathPuffs& operator=(const ZBreathPuffs&) = delete;

    // A new puff; the oldest makes room when there are kMaxPuffs.
    void Add(const float* mouth, const float* direction);
    void Advance(float dt);
    void Draw(ZView* view) const;
    const std::vector<Puff>& Puffs() const { return puffs; }

  private:
    std::vector<Puff> puffs;
    int32_t texture = 0;
};
