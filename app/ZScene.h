#pragma once

// A state of the application (the game is one scene). After each update the application reads
// next: the scene itself to continue, another scene to switch to, or null to end.
class ZScene {
  public:
    ZScene() : next(this) {}
    virtual ~ZScene() = default;     // 0
    virtual void Update(float dt) {} // 1: dt in seconds
    virtual void Draw() {}           // 2

    ZScene* next;
};
