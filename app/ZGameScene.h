#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/ZNetStart.h"
#include "app/ZScene.h"
#include "ui/ZActionMap.h"
#include "ui/ZActionMapInput.h"
#include "world/ZWorld.h"

class ZLevelMapOption;
class ZStateLog;
class ZRenderer;
class ZView;

// How a game scene is run beyond the defaults: what the command line asked for, and how a
// picture is saved when the video device cannot do it itself.
class ZFrameStats;

struct ZGameSceneSettings {
    std::string startScript;    // empty: the interpreter's own start script
    std::string map;            // the level file of every level the scripts create
    int64_t frames = 0;         // end after this many updates (0: no limit)
    std::vector<int64_t> shots; // a screenshot after each of these updates
    ZNetStart net;              // a network session to host or join after start-up
    // Saves the window's picture to path; used when the video device answers the screenshot
    // command with 0 (the software devices do).
    bool (*capture)(const char* path, void* context) = nullptr;
    void* captureContext = nullptr;
    ZFrameStats* stats = nullptr; // the run's frame-time record, when one is kept
    bool newGame = false;         // start a new game at once, past the film and the title
    // The world's random generator starts from this seed when one is given (a recorded game).
    bool seeded = false;
    uint64_t seed = 0;
    // Gets a line with the world's state hash after every update (not owned).
    ZStateLog* stateLog = nullptr;
};

// The game's only scene, which is at the same time the game world: it registers the object
// classes, starts the script interpreter, runs the clocks and the world frame, animates the
// field of view, takes screenshots and saves and restores games as command texts.
class ZGameScene : public ZScene, public ZWorld {
  public:
    static constexpr float kStartFov = 60.0f;
    static constexpr float kAngleUnitsPerDegree = 364.0889f;

    explicit ZGameScene(ZRenderer* renderer, ZGameSceneSettings settings = {});
    ~ZGameScene() override;

    // Scene slots. The world's own Update slot is never called (the world is not in its own
    // update list), so one Update serves both bases.
    void Update(float dt) override;
    void Draw() override;
    using ZWorld::Draw;

    // World slot 4: the verbs of the game world.
    int32_t Message(const char* verb, const char* args) override;

    // The operations behind the verbs, for the game and its tests.
    void GameStart(const char* argument);
    void StartFov(float degrees);
    // The file written, or empty when nothing could be written.
    std::string ScreenCapture();
    bool SaveScene(int32_t slot);
    bool LoadScene(int32_t slot);
    static std::string SavePath(int32_t slot);

    ZView* View() const { return view; }
    float Fov() const { return fovCurrent; }
    float FovRemaining() const { return fovRemaining; }
    int64_t Updates() const { return updates; }

  private:
    void RegisterGameClasses();
    void RefreshScriptParser();
    bool StartScriptOverride();
    // Every object of the game goes with the next frame and the input-owner stack is emptied
    // (a load, a restart).
    void DeleteAllObjects();
    // Skips the opening film and the title's choice, as a new game chosen at once.
    void SkipToNewGame();
    void FollowLevelStart();
    // True when there were a player and a level to place it in.
    bool PlacePlayerAtLevelStart();
    void SetViewFov(float degrees);
    void Print(const char* text, bool failure);

    ZRenderer* renderer;
    ZGameSceneSettings settings;
    ZView* view = nullptr;
    // The level prototype while a map is named (owned by the class registry).
    ZLevelMapOption* mapOption = nullptr;
    // With a level named on the command line: whether the player has been put at its start (a
    // start script may make the player later, after its title).
    bool playerPlaced = false;
    float fovCurrent = kStartFov;
    float fovDelta = 0.0f;
    float fovStart = kStartFov;
    float fovRemaining = 0.0f;
    int64_t updates = 0;
    bool loading = false;
    // The player's input over the program's action map.
    ZActionMapInput playerInput{ZTheActionMap()};
};
