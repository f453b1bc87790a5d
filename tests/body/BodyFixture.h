/*
 * Sets up a small world for tests of moving bodies: it builds the shared tables, creates a level
 * from a map command, and registers a recorder as the sound manager. Tests add their own objects,
 * advance the world with Run, and then look at the bodies or at the recorded lines.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "characters/ZObjCharacter.h"
#include "foundation/ZTables.h"
#include "objects/ZObjSchool.h"
#include "tests/support/TestSupport.h"
#include "world/ZWorld.h"

namespace dusk::test {

// Collects what the bodies send to the sound manager.
class SoundRecorder : public ZObjBase {
  public:
    int32_t Message(const char* verb, const char* args) override {
        // Stored as "verb|args", with nothing after the bar when args is null.
        lines.push_back(std::string(verb) + "|" + (args ? args : ""));
        return 0;
    }
    std::vector<std::string> lines;
};

// A character of the player's build: three spheres of radius 8 stacked up to 32.096.
class TestWalker : public ZObjCharacter {
  public:
    TestWalker() {
        SetFlags(kFlagUpdate | kFlagDrawMain, 0);
        const float heights[3] = {0.0f, 6.4f, 32.096f};
        for (float h : heights) {
            const float at[3] = {0.0f, h, 0.0f};
            AddSphere(at, 8.0f);
        }
        // Comes after the last AddSphere, so that it works on the full set of three.
        NormaliseSpheres();
        UseBoxForSweeps(true);
        SetGravity(true);
        stepUp = true;
    }
    void PathFailed() override { ++pathFailures; }
    int32_t pathFailures = 0;
};

// A world holding one level.
class BodyWorld {
  public:
    explicit BodyWorld(const std::string& map) {
        ZBuildSharedTables();
        ZObjSchool prototype;
        // The level stays null if Create returns nothing or another type; the world is then built
        // without it and Open answers false everywhere.
        level = dynamic_cast<ZObjSchool*>(prototype.Create(("*map " + map).c_str()));
        if (level) {
            world.AddObject(level, true);
            world.NameObject(level, "배경");
        }
        sound = new SoundRecorder;
        world.AddObject(sound, true);
        world.NameObject(sound, "사운드");
    }
    template <class T> T* Add(T* object, const char* name = nullptr) {
        world.AddObject(object, true);
        if (name)
            world.NameObject(object, name);
        return object;
    }
    // At the default step, 60 updates make one second of game time.
    void Run(int updates, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < updates; ++i)
            world.Frame(dt, 0);
    }
    // Whether a point lies in open space of the level.
    bool Open(const float* p) { return level && level->AreaAt(p) >= 0; }

    ZWorld world;
    ZObjSchool* level = nullptr;
    SoundRecorder* sound = nullptr;
};

} // namespace dusk::test
