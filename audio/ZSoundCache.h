#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/ZSound.h"
#include "audio/ZStreamSound.h"

// The render scene's cache of sound effects by file name (names compared ignoring case). The
// first request loads a master copy and hands it out; later requests get duplicates sharing its
// samples. Master copies stay loaded until the cache goes.
class ZSoundCache {
  public:
    explicit ZSoundCache(ZAudioDevice* device) : device(device) {}
    ~ZSoundCache();

    ZSoundCache(const ZSoundCache&) = delete;
    ZSoundCache& operator=(const ZSoundCache&) = delete;

    ZSound* GetInstance(const char* name);
    void ReleaseInstance(ZSound* sound);
    // A new stream each time (music is not shared); release deletes it.
    ZStreamSound* GetStream(const char* name);
    void ReleaseStream(ZStreamSound* stream) { delete stream; }

    int32_t InstanceCount(const char* name) const;

  private:
    struct Entry {
        std::string name;
        ZSound* master;
        int32_t instances;
    };
    struct Instance {
        ZSound* sound;
        size_t entry;
    };

    ZAudioDevice* device;
    std::vector<Entry> entries;
    std::vector<Instance> instances;
};
