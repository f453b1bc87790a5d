/*
 * Ties the command's options to a playable run, live, recorded or replayed. PrepareRecordedPlay
 * settles the seed and opens the recordings; Init, called by Run, then builds window, devices,
 * renderer and input from what it left behind. The first update calls CreateScene, which hands the
 * same state to the scene as settings. Shutdown comes after the loop, when Run has deleted the
 * scene, and takes everything down before it closes the recording and writes the statistics.
 */
#include "app/ZGameApp.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "app/ZGameScene.h"
#include "app/ZGameState.h"
#include "app/ZGameVersion.h"
#include "app/ZInputRecorder.h"
#include "devices/ZDeviceManager.h"
#include "foundation/ZFile.h"
#include "foundation/ZText.h"
#include "model/ZModel.h"
#include "net/ZNetDevice.h"
#include "platform/ZClock.h"
#include "platform/ZMessages.h"
#include "platform/ZWindow.h"
#include "render/ZCurrentRenderer.h"
#include "render/ZRenderer.h"
#include "script/ZScriptParser.h"
#include "ui/ZActionMap.h"
#include "world/ZGlobals.h"

namespace {

constexpr uint32_t kKeyEscape = 0x1B;
constexpr uint32_t kGameRate = 60;

// The software devices present into the window's own pixels and save no pictures themselves;
// the picture is then taken from the window.
bool CaptureWindow(const char* path, void* context) {
    return ZSaveWindowPicture(static_cast<ZWindowHandle>(context), path);
}

} // namespace

ZGameApp::ZGameApp(ZGameOptions options_) : options(std::move(options_)) {
    AcquireGlobals();
    // The software rasteriser presents without GL: its window then loads no GL library at all.
    // Without a choice the first device, a GL one, is taken.
    ZDeviceChoice wanted;
    if (!options.video.empty())
        ZSplitDeviceValue(options.video.c_str(), wanted);
    else
        ZReadDeviceChoice(wanted);
    SetWindowGl(!(wanted.device[0] && ZEqualsNoCase(wanted.device, kSoftwareVideoName)));
}

ZGameApp::~ZGameApp() {
    ReleaseGlobals();
}

bool ZGameApp::PrepareRecordedPlay(std::string& reason) {
    if (!options.replay.empty()) {
        if (!ZLoadRecording(options.replay.c_str(), ZBuildIdentity(), recording, reason))
            return false;
        // With no updates CreateScene would pass on a frame count of 0, a value it otherwise
        // treats as no limit.
        if (recording.updates.empty()) {
            reason = options.replay + ": the recording holds no updates";
            return false;
        }
        if (recording.unfinished)
            std::fprintf(stderr,
                         "duskhall: %s was not closed by the game that made it; playing its %zu "
                         "whole updates\n",
                         options.replay.c_str(), recording.updates.size());
        replaying = true;
        seed = recording.seed;
    } else {
        // A game not replayed draws different numbers each time it is played.
        seed = (static_cast<uint64_t>(std::time(nullptr)) << 32) ^ ZTimeGetTime();
    }
    seeded = true;
    // The seed is passed to Open, so it has to be settled by now.
    if (!options.record.empty() &&
        !writer.Open(options.record.c_str(), ZBuildIdentity(), kGameRate, seed, reason))
        return false;
    if (!options.stateLog.empty() && !stateLog.Open(options.stateLog.c_str(), reason))
        return false;
    return true;
}

int32_t ZGameApp::OnMessage(uint32_t message, uint32_t wParam, int32_t lParam) {
    // Escape ends the game unless the running script looks after the keys itself.
    if (message == ZMsg::KeyDown && wParam == kKeyEscape && scene) {
        // The cast yields null when there is no parser or one of another type, and Escape then
        // ends the game.
        auto* parser = dynamic_cast<ZScriptParser*>(ZTheGame().scriptParser);
        if (!parser || parser->FindFunction("Process") < 0) {
            // Nothing is deleted here. After its next Update, StepScene sees that next is no
            // longer the scene itself, deletes the scene and clears running, unless that Update
            // sets next again.
            scene->next = nullptr;
            return 1;
        }
    }
    // The base class handles Destroy and ActivateApp; without this call no quit message would be
    // posted and the active flag would stay 0.
    return ZApp::OnMessage(message, wParam, lParam);
}

void ZGameApp::ChooseDevices() {
    if (!options.video.empty()) {
        std::string value = options.video + "|" + options.mode;
        ZSplitDeviceValue(value.c_str(), choice);
    } else {
        ZReadDeviceChoice(choice);
        // A mode given alone replaces the stored one only if a device was stored with it. The
        // joined string is a separate copy, since choice is both the source and the target.
        if (!options.mode.empty() && choice.selected)
            ZSplitDeviceValue((std::string(choice.device) + "|" + options.mode).c_str(), choice);
    }
    // Kept from before the call, so that the message can tell a choice that matched nothing from
    // no choice at all.
    const bool wasSelected = choice.selected;
    ZResolveDeviceChoice(*deviceManager, choice);
    if (choice.fallback)
        std::fprintf(stderr,
                     wasSelected ? "duskhall: no video device matches the choice; using \"%s\" "
                                   "with \"%s\"\n"
                                 : "duskhall: no video device chosen; using \"%s\" with \"%s\"\n",
                     choice.device, choice.mode);
    // A negative option leaves the setting as it is; 0 or more overrides it, after the device has
    // been resolved.
    if (options.windowed >= 0)
        choice.windowed = options.windowed != 0;
}

int32_t ZGameApp::Init() {
    deviceManager = new ZDeviceManager();
    deviceManager->SetWindow(Window());
    ChooseDevices();
    // The border goes before the window is first shown, and the choice must be known by then.
    if (!choice.windowed)
        ZSetWindowBorderless(Window(), true);
    ZUpdateWindow(Window());
    ZShowWindow(Window());

    video = deviceManager->CreateVideo(choice.device, choice.mode);
    // A missing video device is only reported: Init goes on, gives the renderer a null video and
    // still returns 1.
    if (!video)
        std::fprintf(stderr, "duskhall: the video device \"%s\" with \"%s\" could not start\n",
                     choice.device, choice.mode);
    audio = deviceManager->CreateAudio("DirectSound", "");
    ZRegisterNetDevice();
    net = deviceManager->CreateNetwork("DirectPlay TCP/IP");
    keyboard = deviceManager->CreateInput("DirectInput", "keyboard");
    mouse = deviceManager->CreateInput("DirectInput", "mouse");
    ime = deviceManager->CreateInput("Ime", "");

    renderer = new ZRenderer();
    renderer->video = video;
    renderer->audio = audio;
    renderer->net = net;
    renderer->modelOps = &ZEngineModelOps;
    renderer->LoadArchive("data/map/texture/duskhall.wad");
    ZSetCurrentRenderer(renderer);

    ZShowWindow(Window());
    ZUpdateWindow(Window());

    // The casts give the list a single element type; a device that could not be created stays null
    // and is skipped.
    for (ZDeviceBase* d : {static_cast<ZDeviceBase*>(video), static_cast<ZDeviceBase*>(audio),
                           static_cast<ZDeviceBase*>(keyboard), static_cast<ZDeviceBase*>(mouse),
                           static_cast<ZDeviceBase*>(ime)})
        if (d)
            AddMessageHook(d);
    // The one polled device: it polls the keyboard and the mouse itself, or plays a recording.
    if (replaying)
        input = std::make_unique<ZInputRecorder>(&recording.updates);
    else
        input = std::make_unique<ZInputRecorder>(keyboard, mouse, ime,
                                                 writer.IsOpen() ? &writer : nullptr);
    // The list keeps a bare pointer while input owns the object, so input must live until the loop
    // has ended. FrameStep polls it before StepScene, so the scene sees the input of its own
    // update.
    AddPolledDevice(input.get());

    // Scripts read the actions before any player exists; the player loads the map again.
    ZTheActionMap().SetDevices(input->Keyboard(), input->Mouse());
    ZTheActionMap().SetIme(input->Ime());
    ZTheActionMap().LoadActionMap("data/misc/keyset.txt");
    // SetUpdateRate ignores a rate that is not above zero, which would leave the default of 30.
    SetUpdateRate(static_cast<float>(replaying ? recording.rate : kGameRate));
    // A recording holds one rate: neither making nor playing it may change it.
    SetFixedRate(replaying || writer.IsOpen());
    SetDrawEveryUpdate(replaying || writer.IsOpen());
    SetUnpaced(options.unpaced);
    return 1;
}

void ZGameApp::Shutdown() {
    // Cleared before the delete so that the current renderer never points to a dead object. The
    // scene, which was also given this renderer, is already gone.
    ZSetCurrentRenderer(nullptr);
    delete renderer;
    renderer = nullptr;
    // The action map was lent these devices by input, so it has to let go of them before they are
    // destroyed below.
    ZTheActionMap().SetDevices(nullptr, nullptr);
    ZTheActionMap().SetIme(nullptr);
    // Devices go before their libraries; the network device first.
    delete net;
    net = nullptr;
    delete ime;
    delete mouse;
    delete keyboard;
    input.reset();
    delete video;
    delete audio;
    ime = mouse = keyboard = nullptr;
    video = nullptr;
    audio = nullptr;
    delete deviceManager;
    deviceManager = nullptr;
    ZUnmountPacks();
    if (writer.IsOpen()) {
        const uint32_t count = writer.Count();
        if (writer.Close())
            std::printf("duskhall: recorded %u updates to %s\n", count, options.record.c_str());
        else
            std::fprintf(stderr, "duskhall: %s: the recording could not be written whole\n",
                         options.record.c_str());
    }
    if (stateLog.IsOpen() && !stateLog.Close())
        std::fprintf(stderr, "duskhall: %s: the state log could not be written whole\n",
                     options.stateLog.c_str());
    // Written only now, as the scene held a bare pointer to this object. The peak memory is set
    // first because Write puts it in the summary line.
    if (stats) {
        stats->SetPeakMemory(ZPeakResidentBytes());
        std::string reason;
        if (!stats->Write(options.stats, reason))
            std::fprintf(stderr, "duskhall: %s: %s\n", options.stats.c_str(), reason.c_str());
        stats.reset();
    }
}

ZScene* ZGameApp::CreateScene() {
    ZGameSceneSettings settings;
    settings.startScript = options.script;
    settings.map = options.map;
    settings.frames = options.frames;
    settings.shots = options.shots;
    settings.net = options.net;
    settings.capture = &CaptureWindow;
    settings.captureContext = Window();
    settings.newGame = options.newGame;
    if (!options.stats.empty()) {
        // An existing collector is kept, so all the records of a run end up in one report.
        if (!stats)
            stats = std::make_unique<ZFrameStats>();
        settings.stats = stats.get();
    }
    settings.seeded = seeded;
    settings.seed = seed;
    settings.stateLog = stateLog.IsOpen() ? &stateLog : nullptr;
    if (replaying) {
        // The run ends with the recording's last update.
        const auto count = static_cast<int64_t>(recording.updates.size());
        // With 300 recorded updates, a limit of 500 or of 0 gives 300, and a limit of 100 gives
        // 100.
        settings.frames = settings.frames > 0 ? std::min(settings.frames, count) : count;
    }
    return new ZGameScene(renderer, std::move(settings));
}

// When this is false and the window is inactive, Run makes no FrameStep call and waits for
// messages instead.
bool ZGameApp::RunsWhileInactive() {
    // A run of a fixed number of updates (tests, a recorded run) has nobody to give it focus.
    return options.frames > 0 || replaying || (net && net->LocalPlayerId() != 0);
}

// The 32-bit count may wrap: Now subtracts the start time unsigned, so a start of 0xFFFFFFF0 and a
// reading of 0x10 still give 32 ms.
uint32_t ZGameApp::GetTime() {
    return ZTimeGetTime();
}
