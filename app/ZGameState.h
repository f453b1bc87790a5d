#pragma once

#include <cstdint>

class ZObjBase;
class ZWorld;

// The game program's process-wide state: one of each, shared by the application, the game scene
// and the objects that need to reach the world or the clocks.
struct ZGameState {
    ZWorld* world = nullptr;          // the game scene's world
    ZObjBase* scriptParser = nullptr; // the object named "ScriptParser"
    float gameClock = 0.0f;           // seconds; advances only while the game runs
    float realClock = 0.0f;           // seconds; advances every update
    uint8_t gameRunning = 0;
    int32_t moviePlaying = 0; // the id of the film that has the screen, 0 when none
};

ZGameState& ZTheGame();

// A new game starts at 21:59:52: the game time of day is the game clock plus this offset.
constexpr float kGameTimeOffset = 79192.0f;
inline float ZGameTimeOfDay() {
    return ZTheGame().gameClock + kGameTimeOffset;
}
