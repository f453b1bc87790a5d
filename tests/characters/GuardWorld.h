#pragma once

#include <memory>
#include <string>
#include <vector>

#include "characters/ZObjGuard.h"
#include "characters/ZObjPlayer.h"
#include "foundation/ZTables.h"
#include "map/ZMapMakers.h"
#include "objects/ZObjSchool.h"
#include "plugin/software/ZSoftwareDevice.h"
#include "render/ZCurrentRenderer.h"
#include "render/ZRenderer.h"
#include "tests/support/TestSupport.h"
#include "tools/mkmap/MapCompiler.h"
#include "tools/mkmap/MapDescription.h"
#include "world/ZWorld.h"

namespace dusk::test {

// Collects what the characters send to the sound manager and the caption.
class Recorder : public ZObjBase {
  public:
    int32_t Message(const char* verb, const char* args) override {
        lines.push_back(std::string(verb) + "|" + (args ? args : ""));
        return 0;
    }
    bool Heard(const std::string& part) const {
        for (const std::string& l : lines)
            if (l.find(part) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> lines;
};

// Light over the lit hall (x below 1100), added to what the level answers: a lamp whose reach
// the tests know exactly.
class HallLamp : public ZObjBase {
  public:
    HallLamp() { SetFlags(kFlagLight, 0); }
    ZLightRecord* LightAt(const float* point) override {
        if (!on || point[0] >= 1100.0f || point[2] > 170.0f)
            return nullptr;
        record = {600.0f, 80.0f, 80.0f, 0xFFFFFF, 0xFFFFFF};
        return &record;
    }
    bool on = true;
    ZLightRecord record{};
};

// A level built for the guard: a long lit hall that runs on into a dark one through a door, and a
// side room behind a wall along the lit hall. Engine axes: x along the halls, y up, z across (the
// side room lies at z 176-336).
inline const char* GuardMapText() {
    return "[map]\nambient = 0 0 0\nfalloff = 400\nsubdivide = 0\n"
           "[texture t]\npattern = plaster\n"
           "[room lit]\nbox = 0 0 0 1100 160 96\ntexture = t\n"
           "[room dark]\nbox = 1116 0 0 2200 160 96\ntexture = t\n"
           "[door opening]\nbox = 1100 60 0 1116 100 64\ntexture = t\n"
           "[room side]\nbox = 0 176 0 1100 336 96\ntexture = t\n"
           "[light]\norigin = 250 80 80\ncolour = 255 255 255 255\n"
           "[light]\norigin = 600 80 80\ncolour = 255 255 255 255\n"
           "[light]\norigin = 950 80 80\ncolour = 255 255 255 255\n"
           "[light]\norigin = 600 256 80\ncolour = 255 255 255 255\n";
}

// The level, the player "유저", recorders for "사운드" and "자막", and guards on demand.
class GuardWorld {
  public:
    // The built level, or a map file given.
    explicit GuardWorld(const std::string& mapFile = {}) : device(64, 48) {
        ZBuildSharedTables();
        // The built level's light at a point comes from its light maps, which a render scene
        // holds; a real map is read for its shape alone.
        ZInstallMapMakers(renderer);
        renderer.video = &device;
        ZSetCurrentRenderer(mapFile.empty() ? &renderer : nullptr);
        std::string map = mapFile;
        if (map.empty()) {
            mkmap::MapDescription description;
            mkmap::BspData bsp;
            if (!mkmap::ParseDescription(GuardMapText(), description, error) ||
                !mkmap::CompileMap(description, bsp, error))
                return;
            const std::vector<uint8_t> bytes = bsp.Serialise();
            map = dir.File("guard.bsp");
            if (!WriteFile(map, std::string(bytes.begin(), bytes.end())))
                return;
        }
        ZObjSchool prototype;
        level = dynamic_cast<ZObjSchool*>(prototype.Create(("*map " + map).c_str()));
        if (level) {
            world.AddObject(level, true);
            world.NameObject(level, "배경");
        }
        lamp = Add(new HallLamp);
        sound = Add(new Recorder, "사운드");
        caption = Add(new Recorder, "자막");
        ZObjPlayer playerPrototype;
        player = Add(dynamic_cast<ZObjPlayer*>(playerPrototype.Create("")), "유저");
    }
    ~GuardWorld() {
        world.DestroyPrototypes();
        for (void* o = world.Objects().First(); o; o = world.Objects().Next())
            world.DeleteObject(static_cast<ZObjBase*>(o), false);
        world.Frame(0.0f, 0);
        renderer.ReleaseAllTextures();
        ZSetCurrentRenderer(nullptr);
    }
    template <class T> T* Add(T* object, const char* name = nullptr) {
        world.AddObject(object, true);
        if (name)
            world.NameObject(object, name);
        return object;
    }
    // A guard at (x, z) on the floor facing along yaw degrees (0 = +x, 90 = +z).
    ZObjGuard* AddGuard(float x, float z, float yawDegrees, const char* more = "", float y = 0.5f) {
        ZObjGuard prototype;
        char args[256];
        std::snprintf(args, sizeof args,
                      "*pet data/model/guard/guard.pet *pos %g %g %g *gravity %s", x, y, z, more);
        auto* guard = dynamic_cast<ZObjGuard*>(prototype.Create(args));
        if (!guard)
            return nullptr;
        Face(guard, yawDegrees);
        Add(guard, "수위");
        return guard;
    }
    // Turns a body to face along yaw degrees (0 = +x, 90 = +z).
    static void Face(ZObjBody* body, float yawDegrees) {
        const float yaw = yawDegrees * 3.14159265f / 180.0f;
        const float forward[3] = {std::cos(yaw), 0.0f, std::sin(yaw)};
        const float rows[9] = {forward[2], 0.0f,       -forward[0], 0,         1,
                               0,          forward[0], 0.0f,        forward[2]};
        body->SetOrientation(rows);
    }
    void Place(float x, float z) {
        const float p[3] = {x, 0.5f, z};
        player->SetBodyPosition(p);
    }
    // Updates back to back at 60 a second.
    void Run(int updates) {
        for (int i = 0; i < updates; ++i)
            world.Frame(1.0f / 60.0f, 0);
    }
    template <class F> bool RunUntil(F done, int most) {
        for (int i = 0; i < most; ++i) {
            if (done())
                return true;
            world.Frame(1.0f / 60.0f, 0);
        }
        return done();
    }

    ZSoftwareDevice device;
    ZRenderer renderer;
    TempDir dir;
    std::string error;
    ZWorld world;
    ZObjSchool* level = nullptr;
    HallLamp* lamp = nullptr;
    Recorder* sound = nullptr;
    Recorder* caption = nullptr;
    ZObjPlayer* player = nullptr;
};

} // namespace dusk::test
