#include "app/ZGameScene.h"

#include "app/ZFrameStats.h"
#include "platform/ZClock.h"

#include <cmath>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/ZGameClasses.h"
#include "app/ZGameState.h"
#include "app/ZLevelMapOption.h"
#include "app/ZSaveFile.h"
#include "app/ZStateLog.h"
#include "body/ZObjBody.h"
#include "devices/ZVideoDevice.h"
#include "map/ZMapMakers.h"
#include "objects/ZObjCamera.h"
#include "objects/ZObjMovie.h"
#include "objects/ZObjSchool.h"
#include "platform/ZDataPaths.h"
#include "platform/ZDirectory.h"
#include "render/ZRenderer.h"
#include "render/ZView.h"
#include "script/ZScriptParser.h"
#include "ui/ZActionMap.h"
#include "ui/ZActionMapInput.h"
#include "world/ZCommands.h"
#include "world/ZGlobals.h"

namespace {

enum : int32_t {
    kVerbExit = 24,
    kVerbFov = 25,
    kVerbScreenCapture = 27,
    kVerbLoadScene = 28,
    kVerbSaveScene = 29,
    kVerbGameStart = 69,
    kVerbSetGameTime = 78,
};

constexpr int32_t kCaptureLimit = 1000; // "dusk%03d" names

// Scripts always see the actions, whoever owns the input.
int32_t ScriptActionState(const char* action) {
    // The keys pressed during a film are the film's (Escape skips it), not the game's behind it.
    if (ZTheGame().moviePlaying)
        return 0;
    return ZTheActionMap().GetActionState(nullptr, action, 1);
}

int32_t SlotOf(const char* args) {
    return static_cast<int32_t>(std::strtol(args ? args : "", nullptr, 10));
}

} // namespace

ZGameScene::ZGameScene(ZRenderer* renderer_, ZGameSceneSettings settings_)
    : renderer(renderer_), settings(std::move(settings_)) {
    const double started = ZSecondsNow();
    AcquireGlobals();
    next = this;
    if (renderer) {
        // The level objects load their maps through the render scene.
        ZInstallMapMakers(*renderer);
        view = renderer->CreateView("perspective");
        SetViewFov(kStartFov);
        view->SetDepthRange(3.2f, 2560.0f);
        SetSceneView(view);
    }
    ZSetPlayerInput(&playerInput);
    ZGameState& game = ZTheGame();
    game.world = this;
    game.gameClock = game.realClock = 0.0f;
    game.gameRunning = 0;
    if (settings.seeded)
        Random().Seed(settings.seed);
    RegisterGameClasses();
    Message("게임시작", "재시작");
    if (settings.net.Wanted())
        ZStartNetSession(*this, renderer ? renderer->net : nullptr, settings.net);
    else if (settings.net.Given())
        ZApplyNetSettings(renderer ? renderer->net : nullptr, settings.net);
    if (settings.stats)
        settings.stats->AddLoad("start", ZSecondsNow() - started);
}

ZGameScene::~ZGameScene() {
    DestroyPrototypes();
    SetSceneView(nullptr);
    if (view && renderer)
        renderer->DestroyObject(view);
    view = nullptr;
    // Every object goes now, while the engine's tables are still held.
    std::vector<ZObjBase*> live;
    for (void* v = Objects().First(); v; v = Objects().Next())
        live.push_back(static_cast<ZObjBase*>(v));
    for (ZObjBase* o : live)
        DeleteObject(o, true);
    ZGameState& game = ZTheGame();
    if (game.world == this) {
        game.world = nullptr;
        game.scriptParser = nullptr;
        ZTheActionMap().SetScriptOwner(nullptr);
    }
    if (ZThePlayerInput() == &playerInput)
        ZSetPlayerInput(nullptr);
    ReleaseGlobals();
}

void ZGameScene::RegisterGameClasses() {
    for (const ZGameClass& c : kGameClasses) {
        if (!c.makePrototype)
            continue;
        if (!settings.map.empty() && std::strcmp(c.name, "ZObjSchool") == 0) {
            mapOption = new ZLevelMapOption(settings.map);
            RegisterClass(mapOption, c.name);
        } else {
            RegisterClass(c.makePrototype(), c.name);
        }
    }
    // Cameras drive the scene's one view.
    if (auto* camera = dynamic_cast<ZObjCamera*>(FindClass("ZObjCamera")))
        camera->SetView(view);
    // Films tell the scene when they take the screen over.
    if (auto* movie = dynamic_cast<ZObjMovie*>(FindClass("ZObjMovie")))
        movie->SetPresentingWord(&ZTheGame().moviePlaying);
}

void ZGameScene::RefreshScriptParser() {
    ZObjBase* parserObject = FindObject("ScriptParser");
    ZTheGame().scriptParser = parserObject;
    ZTheActionMap().SetScriptOwner(parserObject);
    if (auto* parser = dynamic_cast<ZScriptParser*>(parserObject))
        parser->SetActionStateSource(&ScriptActionState);
}

// A start script named on the command line takes the place of the interpreter's own.
bool ZGameScene::StartScriptOverride() {
    auto* parser = dynamic_cast<ZScriptParser*>(FindObject("ScriptParser"));
    if (!parser)
        return false;
    if (!parser->LoadScriptFile(settings.startScript.c_str(), "DuskHall")) {
        std::fprintf(stderr, "duskhall: %s: start script not found\n",
                     settings.startScript.c_str());
        SendMessage("main", "exit", "");
        return false;
    }
    return true;
}

void ZGameScene::GameStart(const char* argument) {
    char word[64];
    NextWord(argument ? argument : "", word);
    ZGameState& game = ZTheGame();
    if (std::strcmp(word, "재시작") == 0) {
        NameObject(this, "main");
        // A restart (after a game over, say) begins a new game: the finished game's objects go
        // with the next frame, as on a load, the running interpreter after it has returned.
        // The saved games stay as they are.
        DeleteAllObjects();
        const int32_t levelsAsked = mapOption ? mapOption->Asked() : 0;
        RunCommands(this, "create ZScriptParser \"\"as ScriptParser");
        RefreshScriptParser();
        if (settings.startScript.empty()) {
            SendMessage("ScriptParser", "초기화", "");
            // The interpreter ends the game when it finds no start script; say why.
            if (!next)
                std::fprintf(stderr, "duskhall: %s: start script not found\n",
                             ZScriptParser::kStartScript);
        } else {
            StartScriptOverride();
        }
        if (settings.newGame)
            SkipToNewGame();
        if (mapOption) {
            // The start script made its level with the option's map already, unless it makes
            // none.
            if (mapOption->Asked() == levelsAsked) {
                std::string command = "create ZObjSchool \"*map " + settings.map + "\" as 배경";
                RunCommands(this, command.c_str());
            }
            playerPlaced = PlacePlayerAtLevelStart();
            FollowLevelStart();
        }
    }
    if (std::strcmp(word, "시작") == 0) {
        game.gameRunning = 1;
        game.gameClock = 0.0f;
    } else if (std::strcmp(word, "멈춤") == 0) {
        game.gameRunning = 0;
    } else if (std::strcmp(word, "계속") == 0) {
        game.gameRunning = 1;
    }
}

int32_t ZGameScene::Message(const char* verb, const char* args) {
    switch (VerbCode(verb)) {
        case kVerbExit:
            next = nullptr;
            break;
        case kVerbFov:
            StartFov(std::strtof(args ? args : "", nullptr));
            break;
        case kVerbScreenCapture:
            ScreenCapture();
            break;
        case kVerbLoadScene:
            LoadScene(SlotOf(args));
            break;
        case kVerbSaveScene:
            SaveScene(SlotOf(args));
            break;
        case kVerbGameStart:
            GameStart(args);
            break;
        case kVerbSetGameTime:
            ZTheGame().gameClock = std::strtof(args ? args : "", nullptr);
            break;
        default:
            break;
    }
    return 0;
}

void ZGameScene::SetViewFov(float degrees) {
    if (view)
        view->SetFov(degrees * kAngleUnitsPerDegree);
}

void ZGameScene::StartFov(float degrees) {
    fovStart = fovCurrent;
    fovDelta = degrees - fovCurrent;
    fovRemaining = 1.0f;
}

// The start script's player was placed for its own map; a level named on the command line puts
// it at that level's start, facing the way the map says.
bool ZGameScene::PlacePlayerAtLevelStart() {
    auto* player = dynamic_cast<ZObjBody*>(FindObject("유저"));
    auto* level = dynamic_cast<ZObjSchool*>(FindObject("배경"));
    if (!player || !level)
        return false;
    player->SetBodyPosition(level->StartPosition());
    const float* rows = player->Orientation();
    const float facing = std::atan2(rows[8], rows[6]) * 180.0f / 3.14159265f;
    player->AddYaw((level->StartAngle() - facing) * kAngleUnitsPerDegree);
    return true;
}

void ZGameScene::FollowLevelStart() {
    if (!view || FindObject("카메라"))
        return;
    auto* level = dynamic_cast<ZObjSchool*>(FindObject("배경"));
    if (!level)
        return;
    if (const float* start = level->StartPosition()) {
        // At eye height above the start, facing the way the map says.
        constexpr float kEyeHeight = 20.0f;
        const float yaw = level->StartAngle() * 3.14159265f / 180.0f;
        const float forward[3] = {std::cos(yaw), 0.0f, std::sin(yaw)};
        const float right[3] = {forward[2], 0.0f, -forward[0]};
        const float up[3] = {0.0f, 1.0f, 0.0f};
        const float eye[3] = {start[0], start[1] + kEyeHeight, start[2]};
        view->SetCamera(right, up, forward, eye);
    }
}

void ZGameScene::Update(float dt) {
    const double started = settings.stats ? ZSecondsNow() : 0.0;
    ZGameState& game = ZTheGame();
    ZTheActionMap().UpdateActions(dt, game.gameRunning, &game.realClock, &game.gameClock);
    Frame(dt, game.gameRunning ? 0 : kFlagUpdateWhenPaused);
    if (mapOption && !playerPlaced)
        playerPlaced = PlacePlayerAtLevelStart();
    if (fovRemaining != 0.0f) {
        const float r = fovRemaining;
        fovCurrent = (1.0f - r * r * r * r) * fovDelta + fovStart;
        SetViewFov(fovCurrent);
        fovRemaining -= dt;
        if (fovRemaining < 0.0f) {
            fovRemaining = 0.0f;
            fovCurrent = fovStart + fovDelta;
            SetViewFov(fovCurrent);
        }
    }
    // Until a camera object exists, the view stands at the level's start.
    FollowLevelStart();
    ++updates;
    if (settings.stats)
        settings.stats->AddUpdate(ZSecondsNow() - started);
    if (settings.stateLog)
        settings.stateLog->Write(updates, ZWorldStateHash(*this));
    // A screenshot asked for after update N shows the picture of that very state: the
    // scheduler may run several updates before its next draw, so the frame is drawn here.
    for (int64_t shot : settings.shots)
        if (shot == updates) {
            Draw();
            ScreenCapture();
            break;
        }
    if (settings.frames > 0 && updates >= settings.frames)
        next = nullptr;
}

void ZGameScene::Draw() {
    if (!view)
        return;
    const double started = ZSecondsNow();
    view->BeginFrame(0);
    // While a film plays the game's own picture is neither drawn nor presented: every frame
    // presented is the film's.
    if (const int32_t film = ZTheGame().moviePlaying) {
        if (auto* movie = dynamic_cast<ZObjMovie*>(FindById(static_cast<uint32_t>(film))))
            movie->DrawOverlay(view);
    } else {
        DrawAll(view);
    }
    const double drawn = ZSecondsNow();
    view->EndFrame();
    if (settings.stats) {
        const double presented = ZSecondsNow();
        settings.stats->AddFrame(drawn - started, presented - drawn, presented);
    }
}

std::string ZGameScene::ScreenCapture() {
    const ZDataPaths& paths = ZTheDataPaths();
    std::string path, reason;
    int32_t n = 0;
    for (; n < kCaptureLimit; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "capture/dusk%03d.bmp", n);
        if (!paths.PrepareWrite(name, path, &reason)) {
            std::fprintf(stderr, "duskhall: capture: %s\n", reason.c_str());
            return {};
        }
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f)
            break;
        std::fclose(f);
    }
    if (n == kCaptureLimit) {
        std::fprintf(stderr, "duskhall: capture: all %d screenshot names in %s are taken\n",
                     kCaptureLimit, ZFullPath(path).c_str());
        return {};
    }
    ZVideoDevice* video = renderer ? renderer->video : nullptr;
    int32_t done = video ? video->Command(ZVideoCommand::Screenshot, 0,
                                          reinterpret_cast<intptr_t>(path.c_str()))
                         : 0;
    if (!done && settings.capture)
        done = settings.capture(path.c_str(), settings.captureContext) ? 1 : 0;
    if (!done) {
        std::fprintf(stderr, "duskhall: %s: the video device cannot save pictures\n",
                     ZFullPath(path).c_str());
        return {};
    }
    return path;
}

std::string ZGameScene::SavePath(int32_t slot) {
    char path[40];
    std::snprintf(path, sizeof path, "save/zsav%d.sav", slot);
    return path;
}

void ZGameScene::Print(const char* text, bool failure) {
    SendMessage("콘솔", "문자출력", text);
    std::FILE* stream = failure ? stderr : stdout;
    std::fprintf(stream, "%s\n", text);
    std::fflush(stream);
}

bool ZGameScene::SaveScene(int32_t slot) {
    const std::string path = SavePath(slot);
    std::vector<char> buffer(kSaveTextCapacity);
    ZSaveText out(buffer.data(), buffer.size());
    // Saving may name or message objects; walk a copy of the list.
    std::vector<ZObjBase*> live;
    for (void* v = Objects().First(); v; v = Objects().Next())
        live.push_back(static_cast<ZObjBase*>(v));
    for (ZObjBase* o : live)
        o->Save(out, NameOf(o));
    out.Format("Message %s \"setgametime %.2f\"\n", "main", ZTheGame().gameClock);
    out.Format("Message %s \"게임시작 계속\"\n", "main");
    // Saves go where the player's files are; the line names the slot's file as the game does.
    std::string target, reason;
    std::string line;
    if (out.Truncated()) {
        // A cut text would restore a different game; the old save is kept instead.
        line = "SAVE FAILED " + path + ": larger than 1 MiB";
    } else if (!ZTheDataPaths().PrepareWrite(path.c_str(), target, &reason) ||
               !ZWriteSaveFile(target.c_str(), out.Text(), out.Length(), reason)) {
        line = "SAVE FAILED " + ZFullPath(target.empty() ? path : target) + ": " + reason;
    } else {
        line = "STORE " + path + " !!!";
        Print(line.c_str(), false);
        return true;
    }
    Print(line.c_str(), true);
    return false;
}

bool ZGameScene::LoadScene(int32_t slot) {
    // A saved text that asks for a load again would recurse without end.
    if (loading) {
        std::fprintf(stderr, "duskhall: load refused: a saved game cannot load another\n");
        return false;
    }
    const std::string path = SavePath(slot);
    std::vector<char> text;
    std::string reason;
    // The current game stays until the whole file is known to be readable.
    if (!ZReadSaveFile(path.c_str(), text, reason)) {
        std::fprintf(stderr, "duskhall: load refused: %s\n", reason.c_str());
        return false;
    }
    const double started = ZSecondsNow();
    DeleteAllObjects();
    loading = true;
    RunCommands(this, text.data());
    loading = false;
    RefreshScriptParser();
    // Saves written before the interpreter kept its script's file name bring back its values
    // but no text; the start script's Process takes up the story again.
    auto* parser = dynamic_cast<ZScriptParser*>(FindObject("ScriptParser"));
    if (parser && !parser->HasScript()) {
        const char* start = settings.startScript.empty() ? ZScriptParser::kStartScript
                                                         : settings.startScript.c_str();
        if (!parser->RestoreScript(start))
            std::fprintf(stderr, "duskhall: %s: the start script cannot be read after the load\n",
                         start);
    }
    if (settings.stats)
        settings.stats->AddLoad("saved-game", ZSecondsNow() - started);
    return true;
}

// As a player who clicks the opening film away and chooses "new game" on the title: the film
// stops, and the variable the title sets for a new game is set.
void ZGameScene::SkipToNewGame() {
    if (const int32_t film = ZTheGame().moviePlaying)
        if (ZObjBase* movie = FindById(static_cast<uint32_t>(film)))
            movie->Message("정지", "");
    auto* parser = dynamic_cast<ZScriptParser*>(FindObject("ScriptParser"));
    if (!parser)
        return;
    if (ZScriptValue* status = parser->FindOrCreateGlobal("$GameStatus"))
        status->SetString("New");
    // The script takes the choice up now, so that the game starts in the school.
    parser->CallFunction("Process");
}

void ZGameScene::DeleteAllObjects() {
    std::vector<ZObjBase*> live;
    for (void* v = Objects().First(); v; v = Objects().Next())
        live.push_back(static_cast<ZObjBase*>(v));
    for (ZObjBase* o : live)
        DeleteObject(o, false);
    // The objects that held the input are going; the new ones take it again as they come.
    ZTheActionMap().ResetInputOwners();
}
