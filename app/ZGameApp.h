#pragma once

#include <memory>
#include <string>

#include "app/ZApp.h"
#include "app/ZFrameStats.h"
#include "app/ZGameOptions.h"
#include "app/ZRecording.h"
#include "app/ZStateLog.h"
#include "devices/ZDeviceChoice.h"

class ZAudioDevice;
class ZDeviceManager;
class ZInputDevice;
class ZInputRecorder;
class ZNetDevice;
class ZRenderer;
class ZVideoDevice;

// The game program's application: chooses and creates the devices and the renderer, and makes
// the game scene.
class ZGameApp : public ZApp {
  public:
    explicit ZGameApp(ZGameOptions options = {});
    ~ZGameApp() override;

    int32_t OnMessage(uint32_t message, uint32_t wParam, int32_t lParam) override;
    int32_t Init() override;
    void Shutdown() override;
    ZScene* CreateScene() override;
    uint32_t GetTime() override;
    bool RunsWhileInactive() override;

    const ZDeviceChoice& Choice() const { return choice; }

    // Before Run: reads the recording to replay (or opens the one to make) and the state log,
    // and chooses the seed of the world's random generator. False with a one-line reason.
    bool PrepareRecordedPlay(std::string& reason);
    uint64_t Seed() const { return seed; }

  private:
    void ChooseDevices();

    // Fields after the application's own: the devices it owns.
    ZVideoDevice* video = nullptr;
    ZAudioDevice* audio = nullptr;

    ZGameOptions options;
    ZDeviceChoice choice;
    ZDeviceManager* deviceManager = nullptr;
    ZRenderer* renderer = nullptr;
    ZNetDevice* net = nullptr;
    ZInputDevice* keyboard = nullptr;
    ZInputDevice* mouse = nullptr;
    ZInputDevice* ime = nullptr;
    std::unique_ptr<ZFrameStats> stats; // with --stats

    // Every update's input passes through here, live or recorded.
    std::unique_ptr<ZInputRecorder> input;
    ZRecording recording;
    bool replaying = false;
    ZRecordingWriter writer;
    ZStateLog stateLog;
    bool seeded = false;
    uint64_t seed = 0;
};
