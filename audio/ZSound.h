#pragma once

#include <cstdint>

#include "devices/ZAudioDevice.h"

// One playable instance of a sound effect, held completely in an audio-device buffer. The
// render scene hands instances out from its sound cache and takes them back.
class ZSound {
  public:
    // device may be null (no audio): loading then succeeds without a buffer.
    explicit ZSound(ZAudioDevice* device);
    virtual ~ZSound();

    ZSound(const ZSound&) = delete;
    ZSound& operator=(const ZSound&) = delete;

    // 0 on success: a WAVE file, or else the same file read as the engine's ADPCM file.
    virtual int32_t Load(const char* name);
    virtual void Play(int32_t loop);

    // A new instance on a duplicate of the buffer (shared samples), or null without a buffer.
    ZSound* Duplicate() const;
    bool IsPlaying() const;
    void Stop();
    void SetPosition(float x, float y, float z);
    void SetVolume(float factor);
    int32_t Handle() const { return handle; }

  protected:
    ZAudioDevice* device;
    int32_t handle = 0;
};
