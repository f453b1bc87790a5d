#pragma once

#include <cstdint>

#include "world/ZObjBase.h"

class ZView;

// "카메라": puts the render scene's view at an attach frame of the object it follows (the
// player's head) every frame, and shakes it briefly when the player is hit. The followed object
// is kept by world id and found again each frame.
class ZObjCamera : public ZObjBase {
  public:
    static constexpr float kShakeTime = 0.8f;

    explicit ZObjCamera(ZView* view = nullptr) : view(view) {}

    // The prototype is given the scene's view; every camera it makes shares it.
    void SetView(ZView* v) { view = v; }
    ZView* View() const { return view; }

    void OnAttach() override;
    ZObjBase* Create(const char* args) override;
    void Save(ZSaveText& out, const char* name) override;
    int32_t Message(const char* verb, const char* args) override;
    void Update(float dt) override;

    ZObjBase* Followed() const;
    int32_t AttachPoint() const { return attachPoint; }
    // The frame put on the view last (rows then origin).
    const float* LastFrame() const { return last; }

  private:
    ZView* view;
    uint32_t followedId = 0;
    int32_t attachPoint = 0;
    float shakeStart = 0.0f, shakeEnd = 0.0f;
    float clock = 0.0f;
    float last[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
};
