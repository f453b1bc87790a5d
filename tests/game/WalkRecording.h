#pragma once

// The recorded walk through the demo that the replay tests play: made from a table of what the
// player does, so that it is made anew by every build (a recording plays only on its own build).
#include <cstdint>
#include <string>
#include <vector>

#include <memory>

#include "app/ZGameScene.h"
#include "app/ZGameVersion.h"
#include "app/ZInputRecorder.h"
#include "app/ZRecording.h"
#include "ui/ZActionMap.h"

namespace dusk::test {

constexpr int32_t kKeyForward = 87;
constexpr int32_t kKeyCrouch = 128;

// A stretch of the walk: for this many updates these keys are held and the mouse moves this far
// in the first of them; click presses the left button in the first update.
struct Stretch {
    const char* what;
    int32_t updates;
    std::vector<int32_t> keys;
    int32_t dx = 0, dy = 0;
    bool click = false;
};

// From the start along the corridor to the key, which is picked up, on to the door of the
// first classroom, which is opened, and through it into the room, crouching at the end.
inline const std::vector<Stretch>& Walk() {
    static const std::vector<Stretch> walk = {
        {"stand", 30, {}},
        {"to the key", 112, {kKeyForward}},
        {"stop", 40, {}}, // the stride ends: no footstep sounds with the key's
        {"look down at the key", 3, {}, 0, 583},
        {"pick it up", 2, {}, 0, 0, true},
        {"look up", 3, {}, 0, -583},
        {"to the door", 135, {kKeyForward}},
        {"stop", 4, {}},
        {"turn to the door", 3, {}, -417},
        {"open it", 2, {}, 0, 0, true},
        {"let it swing", 70, {}},
        {"into the room", 200, {kKeyForward}},
        {"crouch", 40, {kKeyCrouch}},
        {"crouched walk", 30, {kKeyCrouch, kKeyForward}},
        {"stand up", 40, {}},
    };
    return walk;
}

inline ZRecording MakeRecording(const std::vector<Stretch>& stretches, uint64_t seed) {
    ZRecording r;
    r.build = ZBuildIdentity();
    r.rate = 60;
    r.seed = seed;
    for (const Stretch& s : stretches)
        for (int32_t i = 0; i < s.updates; ++i) {
            ZInputFrame f;
            for (int32_t k : s.keys)
                f.SetKey(k, true);
            if (i == 0) {
                f.mouseX = s.dx;
                f.mouseY = s.dy;
                f.buttons = s.click ? 1 : 0;
            }
            r.updates.push_back(f);
        }
    return r;
}

// The updates before a stretch begins.
inline int32_t StartOf(const char* what) {
    int32_t at = 0;
    for (const Stretch& s : Walk()) {
        if (std::string(s.what) == what)
            return at;
        at += s.updates;
    }
    return -1;
}

// The input of a replay of recording fed to the action map, and the seed in the scene's
// settings, as the game sets them up for --replay. The recording must outlive the input.
inline std::unique_ptr<ZInputRecorder> ReplayInput(const ZRecording& recording,
                                                   ZGameSceneSettings& settings) {
    auto input = std::make_unique<ZInputRecorder>(&recording.updates);
    ZTheActionMap().SetDevices(input->Keyboard(), input->Mouse());
    ZTheActionMap().SetIme(input->Ime());
    settings.seeded = true;
    settings.seed = recording.seed;
    return input;
}

} // namespace dusk::test
