#pragma once

#include <cstdint>

#include "Launcher/LauncherPicture.h"

class Launcher;

// A picture button of the launcher window. Its size is its label picture's; its light level runs
// from 0 (normal) to 32 (lit) in steps driven by the launcher's animation timer. Button kinds
// differ only in what a click does.
class LauncherButton {
  public:
    static constexpr int32_t kLit = 32;
    static constexpr int32_t kEnterStep = 32;
    static constexpr int32_t kLeaveStep = -3;

    LauncherButton(Launcher& owner, int32_t x, int32_t y) : owner(owner) {
        rect.x = x;
        rect.y = y;
    }
    virtual ~LauncherButton() = default;
    LauncherButton(const LauncherButton&) = delete;
    LauncherButton& operator=(const LauncherButton&) = delete;

    // Inside the rectangle, edges included.
    bool HitTest(int32_t x, int32_t y) const {
        return x >= rect.x && x <= rect.x + rect.width && y >= rect.y && y <= rect.y + rect.height;
    }
    // Does nothing on a disabled button.
    void Click() {
        if (enabled)
            OnClick();
    }
    void SetEnabled(bool on) { enabled = on; }
    bool Enabled() const { return enabled; }
    void PointerEnter();
    void PointerLeave();
    const LauncherRect& GetRect() const { return rect; }
    void SetSize(int32_t width, int32_t height) {
        rect.width = width;
        rect.height = height;
    }

    int32_t Level() const { return level; }
    int32_t Step() const { return step; }
    // One timer tick: moves the level by the step, stopping at 0 and 32. True when it moved.
    bool Advance();

  protected:
    virtual void OnClick() = 0;
    Launcher& owner;

  private:
    LauncherRect rect;
    bool enabled = true;
    int32_t level = 0;
    int32_t step = 0;
};
