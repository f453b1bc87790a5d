#pragma once

#include <memory>

#include "app/ZApp.h"
#include "app/ZFrameStats.h"
#include "app/ZGameOptions.h"
#include "devices/ZDeviceChoice.h"

class ZAudioDevice;
class ZDeviceManager;
class ZInputDevice;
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
};
