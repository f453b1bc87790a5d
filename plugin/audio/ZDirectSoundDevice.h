#pragma once

#include <AL/alc.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "devices/ZAudioDevice.h"
#include "plugin/audio/ZSoundVoice.h"

// The "DirectSound" audio device: a fixed table of sound buffers addressed by handles 1..1025,
// played through OpenAL. Without an output device it still exists and every create returns 0.
class ZDirectSoundDevice : public ZAudioDevice {
  public:
    static constexpr int32_t kSlotCount = 1026;

    explicit ZDirectSoundDevice(ZWindowHandle window);
    ~ZDirectSoundDevice() override;

    const char* GetName() override { return "DirectSound"; }
    int32_t CreateBuffer(const ZWaveFormat* format, int32_t byteSize, int32_t flags) override;
    int32_t Duplicate(int32_t handle) override;
    void Release(int32_t handle) override;
    void SetValue(float value_) override { value = value_; }
    void Write(int32_t handle, const void* source, int32_t byteCount, int32_t byteOffset) override;
    void Play(int32_t handle, int32_t loop) override;
    void Stop(int32_t handle) override;
    void SetVolume(int32_t handle, float factor) override;
    void SetPosition(int32_t handle, float x, float y, float z) override;
    int32_t GetPlayPosition(int32_t handle) override;
    ZAudioDevice* Create(const char* parameter, ZWindowHandle window) override;

    bool HasOutput() const { return context != nullptr; }

  private:
    int32_t TakeSlot();
    ZSoundVoice* Voice(int32_t handle);
    // The lock of a handle's slot, taken; nothing for a handle outside the table.
    std::unique_lock<std::mutex> LockSlot(int32_t handle);
    void MakeCurrent();
    void FeedLoop();

    ALCdevice* output = nullptr;
    ALCcontext* context = nullptr;
    std::unique_ptr<ZSoundVoice> slots[kSlotCount];
    int32_t searchCounter = 1;
    float value = 1.0f;

    // The feeder tops up the chunk queues of playing voices. Each slot has a lock of its own,
    // held while the feeder pumps that voice or a call of the game touches it, so the game waits
    // at most for one voice, never for a whole pass. Slots are filled and emptied by the game
    // alone, under its slot's lock and the table lock.
    std::mutex slotLocks[kSlotCount];
    std::mutex tableLock;
    std::mutex feederLock; // guards stopping
    std::condition_variable wake;
    bool stopping = false;
    std::thread feeder;
};

// The descriptor the plug-in lists; Create makes a working device.
class ZDirectSoundDescriptor : public ZAudioDevice {
  public:
    const char* GetName() override { return "DirectSound"; }
    ZAudioDevice* Create(const char* parameter, ZWindowHandle window) override;
};
