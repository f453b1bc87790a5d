/*
 * Gives scene tests a scratch folder, a fake video device and two scriptable object classes.
 * StartIn writes the script, enters the folder, makes the renderer current and only then builds
 * the scene; Run then advances it by fixed steps. The scene uses the renderer and the renderer
 * points at the fixture's video device, so the scene is dropped first wherever things are taken
 * down.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/ZGameScene.h"
#include "app/ZGameState.h"
#include "devices/ZVideoDevice.h"
#include "render/ZCurrentRenderer.h"
#include "render/ZRenderer.h"
#include "tests/support/TestSupport.h"
#include "world/ZObjBase.h"
#include "world/ZSaveText.h"

namespace dusk::test {

// A video device that records the screenshot command and writes a stub file, as a device would.
class RecordingVideo : public ZVideoDevice {
  public:
    int32_t Command(int32_t code, intptr_t first, intptr_t second) override {
        if (code != ZVideoCommand::Screenshot)
            return 1;
        // For a screenshot the second argument carries the file path as an integer; it is recorded
        // before the result is decided, so refused shots are listed too.
        const char* path = reinterpret_cast<const char*>(second);
        shots.push_back(path);
        if (!saves)
            return 0;
        if (FILE* f = std::fopen(path, "wb")) {
            std::fputs("BM", f);
            std::fclose(f);
        }
        return 1;
    }
    int32_t GetWidth() override { return 639; }
    int32_t GetHeight() override { return 479; }

    bool saves = true;
    std::vector<std::string> shots;
};

// An object that counts its updates and saves itself as a command text.
class Marker : public ZObjBase {
  public:
    explicit Marker(int32_t value = 0, int32_t extraFlags = 0) : value(value) {
        SetFlags(kFlagUpdate | extraFlags, 0);
    }
    ZObjBase* Create(const char* args) override {
        int32_t v = 0, paused = 0;
        GetArg(args, "*v", "%d", &v);
        GetArg(args, "*paused", "%d", &paused);
        return new Marker(v, paused ? kFlagUpdateWhenPaused : 0);
    }
    void Save(ZSaveText& out, const char* name) override {
        // With value 5 and name m this gives: create Marker "*v 5" as m. The paused flag is not
        // written, so a marker recreated from this text has it off.
        out.Format("create Marker \"*v %d\"%s%s\n", value, name ? " as " : "", name ? name : "");
    }
    void Update(float) override { ++updates; }

    int32_t value;
    int32_t updates = 0;
};

// An object whose saved text is larger than any save file may be.
class HugeSaver : public ZObjBase {
  public:
    ZObjBase* Create(const char*) override { return new HugeSaver; }
    void Save(ZSaveText& out, const char*) override {
        const std::string line(1000, 'x');
        // 1,100 appends of 1,000 characters offer 1,100,000 bytes in all.
        for (int i = 0; i < 1100; ++i)
            out.Append(line.c_str());
    }
};

// A game scene in a scratch folder that holds the given start script.
class GameSceneTest : public ::testing::Test {
  protected:
    static constexpr const char* kScript = "$Counter = 7;\n"
                                           "$Label = \"밤\";\n"
                                           "ScriptMain() { SendMessage(\"main\", \"게임시작\", "
                                           "\"시작\"); }\n"
                                           "Process() { $Counter = $Counter + 1; }\n";

    void SetUp() override { StartIn(kScript); }

    void StartIn(const std::string& script) {
        // A second call replaces the running scene: it goes first, then the working directory is
        // restored, and only then is the old folder replaced.
        scene.reset();
        chdir.reset();
        dir = std::make_unique<TempDir>();
        // A failed write returns from this function only, leaving the scene null.
        ASSERT_TRUE(WriteFile(dir->File("data/script/_duskhall.scp"), script));
        chdir = std::make_unique<ScopedChdir>(dir->Path());
        renderer.video = &video;
        ZSetCurrentRenderer(&renderer);
        scene = std::make_unique<ZGameScene>(&renderer, settings);
        scene->RegisterClass(new Marker, "Marker");
        scene->RegisterClass(new HugeSaver, "HugeSaver");
    }

    void TearDown() override {
        scene.reset();
        ZSetCurrentRenderer(nullptr);
        renderer.video = nullptr;
        chdir.reset();
        dir.reset();
    }

    void Run(int updates, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < updates; ++i)
            scene->Update(dt);
    }

    // Null when the name is not found or belongs to an object of another class.
    Marker* FindMarker(const char* name) { return dynamic_cast<Marker*>(scene->FindObject(name)); }

    // Members are destroyed in reverse order, so the scene goes before the folder, renderer and
    // video device declared above it.
    RecordingVideo video;
    ZRenderer renderer;
    ZGameSceneSettings settings;
    std::unique_ptr<TempDir> dir;
    std::unique_ptr<ScopedChdir> chdir;
    std::unique_ptr<ZGameScene> scene;
};

} // namespace dusk::test
