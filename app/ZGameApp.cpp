#include "app/ZGameApp.h"

#include <cstdio>

#include "app/ZGameScene.h"
#include "app/ZGameState.h"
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

int32_t ZGameApp::OnMessage(uint32_t message, uint32_t wParam, int32_t lParam) {
    // Escape ends the game unless the running script looks after the keys itself.
    if (message == ZMsg::KeyDown && wParam == kKeyEscape && scene) {
        auto* parser = dynamic_cast<ZScriptParser*>(ZTheGame().scriptParser);
        if (!parser || parser->FindFunction("Process") < 0) {
            scene->next = nullptr;
            return 1;
        }
    }
    return ZApp::OnMessage(message, wParam, lParam);
}

void ZGameApp::ChooseDevices() {
    if (!options.video.empty()) {
        std::string value = options.video + "|" + options.mode;
        ZSplitDeviceValue(value.c_str(), choice);
    } else {
        ZReadDeviceChoice(choice);
        if (!options.mode.empty() && choice.selected)
            ZSplitDeviceValue((std::string(choice.device) + "|" + options.mode).c_str(), choice);
    }
    const bool wasSelected = choice.selected;
    ZResolveDeviceChoice(*deviceManager, choice);
    if (choice.fallback)
        std::fprintf(stderr,
                     wasSelected ? "duskhall: no video device matches the choice; using \"%s\" "
                                   "with \"%s\"\n"
                                 : "duskhall: no video device chosen; using \"%s\" with \"%s\"\n",
                     choice.device, choice.mode);
    if (options.windowed >= 0)
        choice.windowed = options.windowed != 0;
}

int32_t ZGameApp::Init() {
    deviceManager = new ZDeviceManager();
    deviceManager->SetWindow(Window());
    ChooseDevices();
    if (!choice.windowed)
        ZSetWindowBorderless(Window(), true);
    ZUpdateWindow(Window());
    ZShowWindow(Window());

    video = deviceManager->CreateVideo(choice.device, choice.mode);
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

    for (ZDeviceBase* d : {static_cast<ZDeviceBase*>(video), static_cast<ZDeviceBase*>(audio),
                           static_cast<ZDeviceBase*>(keyboard), static_cast<ZDeviceBase*>(mouse),
                           static_cast<ZDeviceBase*>(ime)})
        if (d)
            AddMessageHook(d);
    if (keyboard)
        AddPolledDevice(keyboard);
    if (mouse)
        AddPolledDevice(mouse);

    // Scripts read the actions before any player exists; the player loads the map again.
    ZTheActionMap().SetDevices(keyboard, mouse);
    ZTheActionMap().SetIme(ime);
    ZTheActionMap().LoadActionMap("data/misc/keyset.txt");
    SetUpdateRate(60.0f);
    return 1;
}

void ZGameApp::Shutdown() {
    ZSetCurrentRenderer(nullptr);
    delete renderer;
    renderer = nullptr;
    ZTheActionMap().SetDevices(nullptr, nullptr);
    ZTheActionMap().SetIme(nullptr);
    // Devices go before their libraries; the network device first.
    delete net;
    net = nullptr;
    delete ime;
    delete mouse;
    delete keyboard;
    delete video;
    delete audio;
    ime = mouse = keyboard = nullptr;
    video = nullptr;
    audio = nullptr;
    delete deviceManager;
    deviceManager = nullptr;
    ZUnmountPacks();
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
    if (!options.stats.empty()) {
        if (!stats)
            stats = std::make_unique<ZFrameStats>();
        settings.stats = stats.get();
    }
    return new ZGameScene(renderer, std::move(settings));
}

bool ZGameApp::RunsWhileInactive() {
    // A run of a fixed number of updates (tests, a recorded run) has nobody to give it focus.
    return options.frames > 0 || (net && net->LocalPlayerId() != 0);
}

uint32_t ZGameApp::GetTime() {
    return ZTimeGetTime();
}
